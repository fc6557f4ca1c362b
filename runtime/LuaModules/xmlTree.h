#pragma once
// XML text to Lua tables through rapidxml. The text is parsed from a private
// copy held, with the parser's document, in a box that the collector frees, so
// a Lua error anywhere on the way leaks nothing.

#include <cstddef>

struct lua_State;
struct XmlBox;

// Deepest element nesting accepted: rapidxml descends recursively, so deeper
// text is refused before it is parsed.
const int kXmlMaxDepth = 256;

// Stack indexes of what building the tables needs.
struct XmlContext {
    int nCodes; // the code table (xmlCodes.h)
    int nMeta; // metatable given to every element table
    int nBoxMeta; // metatable of the boxes (XmlOpenBoxMeta)
};

// Pushes the boxes' metatable, whose __gc releases a box's buffers.
void XmlOpenBoxMeta(lua_State* L);
// Pushes an empty box.
XmlBox* XmlPushBox(lua_State* L, int nBoxMeta);
// Gives the box its own NUL-terminated copy of `text`; false without memory.
bool XmlBoxSetText(XmlBox* box, const char* text, size_t len);
// Parses the box's text and pushes the first root element as a table and
// returns 1, or pushes nil and a message and returns 2. Releases the box's
// buffers either way.
int XmlPushRoot(lua_State* L, XmlBox* box, const XmlContext& ctx);
