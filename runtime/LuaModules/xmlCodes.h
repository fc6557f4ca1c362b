#pragma once
// Character entities of the xml module. The registered codes live in a Lua
// table (decoded text at odd indexes, its entity at the following even one, in
// registration order); parsing and printing work on a snapshot of it.

#include <cstddef>

struct lua_State;

struct XmlCode {
    const char* szDecoded;
    size_t nDecoded;
    const char* szEncoded;
    size_t nEncoded;
};

struct XmlCodes {
    const XmlCode* pCodes;
    size_t nCount;
};

// Pushes a new code table holding the five XML entities.
void XmlPushDefaultCodes(lua_State* L);
// Sets the entity of `decoded` in the code table at `nTable` (replacing an
// earlier one for the same text); both texts are non-empty.
void XmlRegisterCode(
    lua_State* L, int nTable, const char* decoded, size_t nDecoded, const char* encoded, size_t nEncoded);
// Pushes a snapshot of the code table at `nTable`. Its pointers stay valid
// while the snapshot is on the stack and the table is not changed.
XmlCodes XmlPushCodes(lua_State* L, int nTable);

// Pushes `text` with entities and character references replaced. The
// registered codes come first (the longest match, the later one on a tie),
// then the five XML entities, then character references; anything else is
// kept as it is.
void XmlPushDecoded(lua_State* L, const XmlCodes& codes, const char* text, size_t len);
// Pushes `text` with each registered text replaced by its entity (longest
// match) and every other byte above 127 written as a character reference.
void XmlPushEncoded(lua_State* L, const XmlCodes& codes, const char* text, size_t len);
