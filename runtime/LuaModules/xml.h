#pragma once
// The Lua module "xml": XML text mapped onto plain Lua tables, with the
// LuaXML 1.7 interface. An element is a table holding its tag at index 0,
// its attributes as string fields and its content (text and child element
// tables) as the array items 1..n; every table made here carries the module's
// metatable, so methods can be called on it (t:find("item"), tostring(t)).
//
// Functions of the global table "xml":
//   load(path)                  the file read through the file access layer
//                               (packages and the patch folder); table, or nil
//                               and a message
//   eval(text)                  table of the first root element, or nil and a
//                               message (malformed text, no element, nesting
//                               deeper than 256 levels)
//   str(var[, indent][, tag])   XML text of any value; nil for a table that
//                               contains itself
//   save(var, path)             writes the declaration and str(var) to a plain
//                               file; true, or nil and a message
//   new([tag | table])          an element with the metatable
//   append(var[, tag])          a new child element appended to var
//   find(var[, tag[, key[, value]]])  var itself or its first descendant with
//                               that tag and attribute (depth first)
//   tag(var[, tag])             sets and/or answers var[0]
//   registerCode(decoded, encoded)  adds an entity used by eval, load and str
//   TAG                         0, the tag's index
//
// Text: leading and trailing whitespace of text is dropped; CDATA is kept
// verbatim. &lt; &gt; &amp; &quot; &apos; and the registered entities are
// replaced; a character reference below 256 becomes that byte and a higher
// one its UTF-8 form. str writes bytes above 127 as character references, so
// eval gives the same bytes back. Attributes and methods share the table's
// string keys: an attribute named "find" hides the method (xml.find still works).
//
// Needs the base, string and table libraries open. Game thread only.

struct lua_State;

extern "C" int luaopen_xml(lua_State* L);
