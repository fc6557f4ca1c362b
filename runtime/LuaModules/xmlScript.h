#pragma once
// The Lua half of the xml module: new, append, tag, find, str and save, and
// the element metatable's __index and __tostring. The chunk is called with the
// module table, the element metatable, the text encoder (text -> XML text)
// and the file writer (path, bytes -> true | nil, message).

extern const char kXmlScript[];
