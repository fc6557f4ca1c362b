#pragma once
// How deep rapidxml would descend into a text, found before it is parsed:
// rapidxml recurses once per open element, with no limit of its own.

// True when the elements of the NUL-terminated `text` nest no deeper than
// `nLimit`. Follows rapidxml's grammar (default node kinds, quoted attribute
// values, comments, CDATA, declarations, processing instructions, document
// types); stops where rapidxml would report an error, as it stops there too.
bool XmlNestingWithin(const char* text, int nLimit);
