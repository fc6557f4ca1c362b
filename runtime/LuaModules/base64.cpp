#include "base64.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// Lua errors unwind with longjmp: these functions hold nothing with a
// destructor.

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a character, or -1 outside the alphabet.
int SextetOf(unsigned char ch)
{
    if (ch >= 'A' && ch <= 'Z')
        return ch - 'A';
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9')
        return ch - '0' + 52;
    if (ch == '+')
        return 62;
    if (ch == '/')
        return 63;
    return -1;
}

// Writes the first `nBytes` (1 to 3) of the group in `nGroup` (24 bits, most
// significant first) as four characters, padded with "=".
void AddGroup(luaL_Buffer* pBuffer, unsigned long nGroup, int nBytes)
{
    char text[4];
    for (int i = 0; i < 4; ++i)
        text[i] = i <= nBytes ? kAlphabet[(nGroup >> (18 - 6 * i)) & 0x3F] : '=';
    luaL_addlstring(pBuffer, text, sizeof(text));
}

int Encode(lua_State* L)
{
    size_t nLength = 0;
    const unsigned char* pData = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &nLength));
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    size_t i = 0;
    for (; i + 3 <= nLength; i += 3)
        AddGroup(&buffer, (pData[i] << 16) | (pData[i + 1] << 8) | pData[i + 2], 3);
    if (nLength - i == 1)
        AddGroup(&buffer, pData[i] << 16, 1);
    else if (nLength - i == 2)
        AddGroup(&buffer, (pData[i] << 16) | (pData[i + 1] << 8), 2);
    luaL_pushresult(&buffer);
    return 1;
}

int Decode(lua_State* L)
{
    size_t nLength = 0;
    const unsigned char* pText = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &nLength));
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    unsigned long nGroup = 0;
    int nSextets = 0;
    for (size_t i = 0; i < nLength && pText[i] != '='; ++i) {
        const int nSextet = SextetOf(pText[i]);
        if (nSextet < 0)
            continue;
        nGroup = (nGroup << 6) | static_cast<unsigned long>(nSextet);
        if (++nSextets == 4) {
            luaL_addchar(&buffer, static_cast<char>((nGroup >> 16) & 0xFF));
            luaL_addchar(&buffer, static_cast<char>((nGroup >> 8) & 0xFF));
            luaL_addchar(&buffer, static_cast<char>(nGroup & 0xFF));
            nGroup = 0;
            nSextets = 0;
        }
    }
    // Two characters hold one byte (12 bits), three hold two (18 bits).
    if (nSextets >= 2) {
        nGroup <<= 6 * (4 - nSextets);
        luaL_addchar(&buffer, static_cast<char>((nGroup >> 16) & 0xFF));
        if (nSextets == 3)
            luaL_addchar(&buffer, static_cast<char>((nGroup >> 8) & 0xFF));
    }
    luaL_pushresult(&buffer);
    return 1;
}

const luaL_Reg kFunctions[] = {
    { "encode", Encode },
    { "decode", Decode },
    { nullptr, nullptr },
};

} // namespace

int luaopen_base64(lua_State* L)
{
    luaL_register(L, "base64", kFunctions);
    return 1;
}
