#include "xmlCodes.h"

#include "QoBytes.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// Everything here works with luaL_Buffer and raw pointers: a Lua error raised
// inside (out of memory) unwinds no C++ object.

namespace {

const XmlCode kXmlEntities[] = {
    { "&", 1, "&amp;", 5 },
    { "<", 1, "&lt;", 4 },
    { ">", 1, "&gt;", 4 },
    { "\"", 1, "&quot;", 6 },
    { "'", 1, "&apos;", 6 },
};
const size_t kXmlEntityCount = sizeof(kXmlEntities) / sizeof(kXmlEntities[0]);

const unsigned kMaxCodePoint = 0x10FFFF;

// The code whose encoded (or decoded) side is the longest prefix of `text`;
// later codes win ties.
const XmlCode* LongestMatch(const XmlCode* codes, size_t count, const char* text, size_t len, bool bEncoded)
{
    const XmlCode* best = nullptr;
    size_t bestLen = 0;
    for (size_t i = count; i-- > 0;) {
        const char* side = bEncoded ? codes[i].szEncoded : codes[i].szDecoded;
        const size_t sideLen = bEncoded ? codes[i].nEncoded : codes[i].nDecoded;
        if (sideLen > bestLen && sideLen <= len && std::memcmp(side, text, sideLen) == 0) {
            best = &codes[i];
            bestLen = sideLen;
        }
    }
    return best;
}

// Parses "&#N;" or "&#xN;" at `text`; the length used, or 0 when there is no
// reference to a code point from 1 to 0x10FFFF outside the surrogates.
size_t ParseCharRef(const char* text, size_t len, unsigned& codePoint)
{
    if (len < 4 || text[0] != '&' || text[1] != '#')
        return 0;
    const bool bHex = text[2] == 'x';
    const unsigned base = bHex ? 16 : 10;
    size_t i = bHex ? 3 : 2;
    const size_t first = i;
    codePoint = 0;
    for (; i < len; ++i) {
        const int digit = QoHexDigit(text[i]);
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            break;
        codePoint = codePoint * base + static_cast<unsigned>(digit);
        if (codePoint > kMaxCodePoint)
            return 0;
    }
    if (i == first || i == len || text[i] != ';')
        return 0;
    if (codePoint == 0 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return i + 1;
}

// Below 256 the byte itself (how LuaXML maps references), else UTF-8.
void AddCodePoint(luaL_Buffer* b, unsigned cp)
{
    if (cp < 0x100) {
        luaL_addchar(b, static_cast<char>(cp));
    } else if (cp < 0x800) {
        luaL_addchar(b, static_cast<char>(0xC0 | (cp >> 6)));
        luaL_addchar(b, static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        luaL_addchar(b, static_cast<char>(0xE0 | (cp >> 12)));
        luaL_addchar(b, static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        luaL_addchar(b, static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        luaL_addchar(b, static_cast<char>(0xF0 | (cp >> 18)));
        luaL_addchar(b, static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        luaL_addchar(b, static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        luaL_addchar(b, static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

void XmlPushDefaultCodes(lua_State* L)
{
    lua_createtable(L, static_cast<int>(2 * kXmlEntityCount), 0);
    int n = 0;
    for (const XmlCode& code : kXmlEntities) {
        lua_pushlstring(L, code.szDecoded, code.nDecoded);
        lua_rawseti(L, -2, ++n);
        lua_pushlstring(L, code.szEncoded, code.nEncoded);
        lua_rawseti(L, -2, ++n);
    }
}

void XmlRegisterCode(
    lua_State* L, int nTable, const char* decoded, size_t nDecoded, const char* encoded, size_t nEncoded)
{
    const int count = static_cast<int>(lua_objlen(L, nTable));
    int slot = count + 1;
    for (int i = 1; i < count; i += 2) {
        lua_rawgeti(L, nTable, i);
        size_t len = 0;
        const char* text = lua_tolstring(L, -1, &len);
        const bool bSame = len == nDecoded && std::memcmp(text, decoded, len) == 0;
        lua_pop(L, 1);
        if (bSame) {
            slot = i;
            break;
        }
    }
    lua_pushlstring(L, decoded, nDecoded);
    lua_rawseti(L, nTable, slot);
    lua_pushlstring(L, encoded, nEncoded);
    lua_rawseti(L, nTable, slot + 1);
}

XmlCodes XmlPushCodes(lua_State* L, int nTable)
{
    const size_t count = lua_objlen(L, nTable) / 2;
    XmlCode* codes = static_cast<XmlCode*>(lua_newuserdata(L, count * sizeof(XmlCode)));
    for (size_t i = 0; i < count; ++i) {
        // The strings stay referenced by the table, so their bytes stay put.
        lua_rawgeti(L, nTable, static_cast<int>(2 * i + 1));
        codes[i].szDecoded = lua_tolstring(L, -1, &codes[i].nDecoded);
        lua_rawgeti(L, nTable, static_cast<int>(2 * i + 2));
        codes[i].szEncoded = lua_tolstring(L, -1, &codes[i].nEncoded);
        lua_pop(L, 2);
    }
    return XmlCodes { codes, count };
}

void XmlPushDecoded(lua_State* L, const XmlCodes& codes, const char* text, size_t len)
{
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    size_t i = 0;
    while (i < len) {
        const char* at = text + i;
        const size_t left = len - i;
        const XmlCode* code = LongestMatch(codes.pCodes, codes.nCount, at, left, true);
        if (!code && *at == '&')
            code = LongestMatch(kXmlEntities, kXmlEntityCount, at, left, true);
        if (code) {
            luaL_addlstring(&b, code->szDecoded, code->nDecoded);
            i += code->nEncoded;
            continue;
        }
        unsigned codePoint = 0;
        if (const size_t used = ParseCharRef(at, left, codePoint)) {
            AddCodePoint(&b, codePoint);
            i += used;
            continue;
        }
        luaL_addchar(&b, *at);
        ++i;
    }
    luaL_pushresult(&b);
}

void XmlPushEncoded(lua_State* L, const XmlCodes& codes, const char* text, size_t len)
{
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    size_t i = 0;
    while (i < len) {
        const char* at = text + i;
        if (const XmlCode* code = LongestMatch(codes.pCodes, codes.nCount, at, len - i, false)) {
            luaL_addlstring(&b, code->szEncoded, code->nEncoded);
            i += code->nDecoded;
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(*at);
        if (byte > 127) {
            char ref[8];
            const int n = std::snprintf(ref, sizeof(ref), "&#%u;", byte);
            luaL_addlstring(&b, ref, static_cast<size_t>(n));
        } else {
            luaL_addchar(&b, *at);
        }
        ++i;
    }
    luaL_pushresult(&b);
}
