#include "struct.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// Lua errors unwind with longjmp: these functions hold nothing with a
// destructor.

namespace {

// Integers wider than this are refused in a format.
const size_t kMaxIntSize = 32;
// Numbers in a format beyond this are refused before they can overflow.
const size_t kMaxFormatNumber = 0x7FFFFFFF;
// 2^64: the first number a uint64_t cannot hold.
const lua_Number kTwoTo64 = 18446744073709551616.0;

struct DoubleAfterChar {
    char c;
    double d;
};
// The strictest alignment a C struct member asks for here ("!" alone).
const size_t kNativeAlign
    = offsetof(DoubleAfterChar, d) > sizeof(int) ? offsetof(DoubleAfterChar, d) : sizeof(int);

bool NativeIsLittle()
{
    const uint16_t nProbe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &nProbe, 1);
    return first == 1;
}

// Byte order and alignment as the markers seen so far have set them.
struct FormatState {
    bool bLittle;
    size_t nAlign;
};

// One element of a format: its letter and its byte count (0 for "s" and "c0",
// whose size the data decides).
struct Element {
    char chOption;
    size_t nSize;
};

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// Reads the decimal number at *ppFormat, or answers `nDefault` when none.
size_t ReadNumber(lua_State* L, const char** ppFormat, size_t nDefault)
{
    if (!IsDigit(**ppFormat))
        return nDefault;
    size_t nValue = 0;
    while (IsDigit(**ppFormat)) {
        const size_t nDigit = static_cast<size_t>(*(*ppFormat)++ - '0');
        // Tested before the step: a 32-bit size_t would wrap past the limit
        // to a small, valid-looking number.
        if (nValue > (kMaxFormatNumber - nDigit) / 10)
            luaL_error(L, "number in format is too large");
        nValue = nValue * 10 + nDigit;
    }
    return nValue;
}

bool IsPowerOf2(size_t n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// Applies the markers at *ppFormat and reads the next element into *pElement;
// false at the end of the format.
bool NextElement(lua_State* L, const char** ppFormat, FormatState* pState, Element* pElement)
{
    for (;;) {
        const char chOption = *(*ppFormat)++;
        pElement->chOption = chOption;
        switch (chOption) {
        case '\0':
            --*ppFormat;
            return false;
        case ' ':
            break;
        case '>':
            pState->bLittle = false;
            break;
        case '<':
            pState->bLittle = true;
            break;
        case '!': {
            const size_t nAlign = ReadNumber(L, ppFormat, kNativeAlign);
            if (!IsPowerOf2(nAlign))
                luaL_error(L, "alignment %d is not a power of 2", static_cast<int>(nAlign));
            pState->nAlign = nAlign;
            break;
        }
        case 'x':
        case 'b':
        case 'B':
            pElement->nSize = 1;
            return true;
        case 'h':
        case 'H':
            pElement->nSize = sizeof(short);
            return true;
        case 'l':
        case 'L':
            pElement->nSize = sizeof(long);
            return true;
        case 'T':
            pElement->nSize = sizeof(size_t);
            return true;
        case 'i':
        case 'I': {
            const size_t nSize = ReadNumber(L, ppFormat, sizeof(int));
            if (nSize < 1 || nSize > kMaxIntSize)
                luaL_error(L, "integral size %d is out of limits [1,%d]", static_cast<int>(nSize),
                    static_cast<int>(kMaxIntSize));
            pElement->nSize = nSize;
            return true;
        }
        case 'f':
            pElement->nSize = sizeof(float);
            return true;
        case 'd':
            pElement->nSize = sizeof(double);
            return true;
        case 's':
            pElement->nSize = 0;
            return true;
        case 'c':
            pElement->nSize = ReadNumber(L, ppFormat, 1);
            return true;
        default:
            luaL_error(L, "invalid format option '%c'", chOption);
        }
    }
}

// Zero bytes that bring `nPos` to the element's alignment: the smaller of its
// size and the current alignment. Chars, strings and padding are never aligned.
size_t PaddingBefore(lua_State* L, const Element& element, const FormatState& state, uint64_t nPos)
{
    switch (element.chOption) {
    case 'x':
    case 'b':
    case 'B':
    case 'c':
    case 's':
        return 0;
    default:
        break;
    }
    const size_t nAlign = element.nSize < state.nAlign ? element.nSize : state.nAlign;
    if (nAlign <= 1)
        return 0;
    if (!IsPowerOf2(nAlign))
        luaL_error(L, "format asks for alignment %d, not a power of 2", static_cast<int>(nAlign));
    return (nAlign - static_cast<size_t>(nPos & (nAlign - 1))) & (nAlign - 1);
}

void AddBytes(luaL_Buffer* pBuffer, const unsigned char* pBytes, size_t nSize, bool bReverse)
{
    for (size_t i = 0; i < nSize; ++i)
        luaL_addchar(pBuffer, static_cast<char>(pBytes[bReverse ? nSize - 1 - i : i]));
}

// Packs argument `nArg` as an integer of `nSize` bytes.
void PackInteger(lua_State* L, luaL_Buffer* pBuffer, int nArg, size_t nSize, bool bLittle)
{
    const lua_Number value = luaL_checknumber(L, nArg);
    // The range test also refuses NaN.
    luaL_argcheck(L, value >= -9223372036854775808.0 && value < kTwoTo64, nArg, "integer overflow");
    const bool bNegative = value < 0;
    const uint64_t nBits
        = bNegative ? static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    unsigned char bytes[kMaxIntSize];
    for (size_t i = 0; i < nSize; ++i)
        bytes[i] = i < 8 ? static_cast<unsigned char>(nBits >> (8 * i)) : (bNegative ? 0xFF : 0x00);
    AddBytes(pBuffer, bytes, nSize, !bLittle);
}

// Packs argument `nArg` as a float or a double in the given byte order.
void PackReal(lua_State* L, luaL_Buffer* pBuffer, int nArg, char chOption, bool bLittle)
{
    const lua_Number value = luaL_checknumber(L, nArg);
    unsigned char bytes[sizeof(double)];
    size_t nSize = sizeof(double);
    if (chOption == 'f') {
        const float single = static_cast<float>(value);
        nSize = sizeof(float);
        std::memcpy(bytes, &single, nSize);
    } else {
        const double full = value;
        std::memcpy(bytes, &full, nSize);
    }
    AddBytes(pBuffer, bytes, nSize, bLittle != NativeIsLittle());
}

void PackChars(lua_State* L, luaL_Buffer* pBuffer, int nArg, size_t nSize)
{
    size_t nLength = 0;
    const char* pText = luaL_checklstring(L, nArg, &nLength);
    if (nSize == 0)
        nSize = nLength;
    luaL_argcheck(L, nLength >= nSize, nArg, "string too short");
    luaL_addlstring(pBuffer, pText, nSize);
}

void PackString(lua_State* L, luaL_Buffer* pBuffer, int nArg)
{
    size_t nLength = 0;
    const char* pText = luaL_checklstring(L, nArg, &nLength);
    luaL_argcheck(L, std::strlen(pText) == nLength, nArg, "string contains zeros");
    luaL_addlstring(pBuffer, pText, nLength);
    luaL_addchar(pBuffer, '\0');
}

// The packing buffer spills onto the stack above the arguments, where a
// missing value would find the spilled bytes: absence is checked by position.
void RequireValue(lua_State* L, int nArg, int nLastArg, char chOption)
{
    if (nArg <= nLastArg)
        return;
    const bool bText = chOption == 'c' || chOption == 's';
    luaL_argerror(L, nArg, bText ? "string expected, got no value" : "number expected, got no value");
}

int Pack(lua_State* L)
{
    const char* pFormat = luaL_checkstring(L, 1);
    const int nLastArg = lua_gettop(L);
    FormatState state = { NativeIsLittle(), 1 };
    Element element;
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    size_t nPos = 0;
    int nArg = 2;
    while (NextElement(L, &pFormat, &state, &element)) {
        for (size_t nPad = PaddingBefore(L, element, state, nPos); nPad > 0; --nPad, ++nPos)
            luaL_addchar(&buffer, '\0');
        if (element.chOption == 'x') {
            luaL_addchar(&buffer, '\0');
            ++nPos;
            continue;
        }
        RequireValue(L, nArg, nLastArg, element.chOption);
        switch (element.chOption) {
        case 'f':
        case 'd':
            PackReal(L, &buffer, nArg, element.chOption, state.bLittle);
            nPos += element.nSize;
            break;
        case 'c':
            PackChars(L, &buffer, nArg, element.nSize);
            nPos += element.nSize != 0 ? element.nSize : lua_objlen(L, nArg);
            break;
        case 's':
            PackString(L, &buffer, nArg);
            nPos += lua_objlen(L, nArg) + 1;
            break;
        default:
            PackInteger(L, &buffer, nArg, element.nSize, state.bLittle);
            nPos += element.nSize;
            break;
        }
        ++nArg;
    }
    luaL_pushresult(&buffer);
    return 1;
}

bool IsSigned(char chOption)
{
    return chOption == 'b' || chOption == 'h' || chOption == 'l' || chOption == 'i';
}

// The integer of `nSize` bytes at pData as a Lua number (rounded where a
// double cannot hold it).
lua_Number UnpackInteger(const unsigned char* pData, size_t nSize, bool bLittle, bool bSigned)
{
    unsigned char bytes[kMaxIntSize];
    for (size_t i = 0; i < nSize; ++i)
        bytes[i] = pData[bLittle ? i : nSize - 1 - i];
    const bool bNegative = bSigned && (bytes[nSize - 1] & 0x80) != 0;
    if (nSize <= 8) {
        uint64_t nBits = bNegative ? ~uint64_t(0) : 0;
        for (size_t i = 0; i < nSize; ++i) {
            nBits &= ~(uint64_t(0xFF) << (8 * i));
            nBits |= uint64_t(bytes[i]) << (8 * i);
        }
        return bSigned ? static_cast<lua_Number>(static_cast<int64_t>(nBits))
                       : static_cast<lua_Number>(nBits);
    }
    // Wider than 64 bits: a negative value is read as -(~value) - 1, so small
    // magnitudes stay exact.
    if (bNegative) {
        for (size_t i = 0; i < nSize; ++i)
            bytes[i] = static_cast<unsigned char>(~bytes[i]);
    }
    uint64_t nLow = 0;
    for (size_t i = 0; i < 8; ++i)
        nLow |= uint64_t(bytes[i]) << (8 * i);
    lua_Number high = 0;
    for (size_t i = nSize; i-- > 8;)
        high = high * 256 + bytes[i];
    const lua_Number magnitude = high * 18446744073709551616.0 + static_cast<lua_Number>(nLow);
    return bNegative ? -magnitude - 1 : magnitude;
}

lua_Number UnpackReal(const unsigned char* pData, char chOption, bool bLittle)
{
    const size_t nSize = chOption == 'f' ? sizeof(float) : sizeof(double);
    const bool bReverse = bLittle != NativeIsLittle();
    unsigned char bytes[sizeof(double)];
    for (size_t i = 0; i < nSize; ++i)
        bytes[i] = pData[bReverse ? nSize - 1 - i : i];
    if (chOption == 'f') {
        float single = 0;
        std::memcpy(&single, bytes, nSize);
        return single;
    }
    double full = 0;
    std::memcpy(&full, bytes, nSize);
    return full;
}

// Positions and lengths taken from the script are counted in 64 bits on every
// build, so a 32-bit size_t (or lua_Integer) never cuts a large one down to a
// small one.
void CheckData(lua_State* L, uint64_t nPos, uint64_t nSize, size_t nLength)
{
    luaL_argcheck(L, nPos <= nLength && nSize <= nLength - nPos, 2, "data string too short");
}

// The length "c0" reads: the value unpacked just before it, which it removes.
uint64_t TakePreviousSize(lua_State* L, int nResults)
{
    if (nResults == 0 || lua_type(L, -1) != LUA_TNUMBER || !(lua_tonumber(L, -1) >= 0))
        luaL_error(L, "format 'c0' needs a previous size");
    const lua_Number size = lua_tonumber(L, -1);
    lua_pop(L, 1);
    // Anything beyond 64 bits is far too long for any data anyway.
    return size < kTwoTo64 ? static_cast<uint64_t>(size) : UINT64_MAX;
}

// The 0-based start of unpacking (argument 3, default 1), read as a number
// rather than a lua_Integer, which is 32 bits on the devices.
uint64_t StartPosition(lua_State* L)
{
    const lua_Number start = luaL_optnumber(L, 3, 1);
    // The first test also refuses NaN.
    luaL_argcheck(L, start >= 1, 3, "offset must be 1 or greater");
    luaL_argcheck(L, start < kTwoTo64, 3, "offset is too large");
    return static_cast<uint64_t>(start) - 1;
}

int Unpack(lua_State* L)
{
    const char* pFormat = luaL_checkstring(L, 1);
    size_t nLength = 0;
    const unsigned char* pData = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 2, &nLength));
    uint64_t nPos = StartPosition(L);
    FormatState state = { NativeIsLittle(), 1 };
    Element element;
    int nResults = 0;
    while (NextElement(L, &pFormat, &state, &element)) {
        nPos += PaddingBefore(L, element, state, nPos);
        luaL_checkstack(L, 2, "too many results");
        switch (element.chOption) {
        case 'x':
            CheckData(L, nPos, 1, nLength);
            ++nPos;
            continue;
        case 'f':
        case 'd':
            CheckData(L, nPos, element.nSize, nLength);
            lua_pushnumber(L, UnpackReal(pData + nPos, element.chOption, state.bLittle));
            nPos += element.nSize;
            break;
        case 'c': {
            uint64_t nSize = element.nSize;
            if (nSize == 0) {
                nSize = TakePreviousSize(L, nResults);
                --nResults;
            }
            CheckData(L, nPos, nSize, nLength);
            lua_pushlstring(L, reinterpret_cast<const char*>(pData + nPos), static_cast<size_t>(nSize));
            nPos += nSize;
            break;
        }
        case 's': {
            const void* pEnd = nPos < nLength
                ? std::memchr(pData + nPos, '\0', static_cast<size_t>(nLength - nPos))
                : nullptr;
            if (pEnd == nullptr)
                luaL_error(L, "unfinished string in data");
            const size_t nSize
                = static_cast<size_t>(static_cast<const unsigned char*>(pEnd) - (pData + nPos));
            lua_pushlstring(L, reinterpret_cast<const char*>(pData + nPos), nSize);
            nPos += nSize + 1;
            break;
        }
        default:
            CheckData(L, nPos, element.nSize, nLength);
            lua_pushnumber(
                L, UnpackInteger(pData + nPos, element.nSize, state.bLittle, IsSigned(element.chOption)));
            nPos += element.nSize;
            break;
        }
        ++nResults;
    }
    lua_pushnumber(L, static_cast<lua_Number>(nPos) + 1);
    return nResults + 1;
}

int Size(lua_State* L)
{
    const char* pFormat = luaL_checkstring(L, 1);
    FormatState state = { NativeIsLittle(), 1 };
    Element element;
    // In 64 bits: three "c2147483647" would wrap a 32-bit size_t.
    uint64_t nPos = 0;
    while (NextElement(L, &pFormat, &state, &element)) {
        luaL_argcheck(L, element.nSize != 0, 1, "options 's' and 'c0' have no fixed size");
        nPos += PaddingBefore(L, element, state, nPos) + element.nSize;
    }
    lua_pushnumber(L, static_cast<lua_Number>(nPos));
    return 1;
}

const luaL_Reg kFunctions[] = {
    { "pack", Pack },
    { "unpack", Unpack },
    { "size", Size },
    { nullptr, nullptr },
};

} // namespace

int luaopen_struct(lua_State* L)
{
    luaL_register(L, "struct", kFunctions);
    return 1;
}
