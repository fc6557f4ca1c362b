/*
 * String hashes that fold the bytes from left to right into a 32-bit state, where overflow simply
 * wraps. Byte() widens without a sign, so text beyond ASCII hashes alike whether plain char is
 * signed or not. An empty string yields the function's starting value.
 */
#include "QoHash.h"

namespace {

inline uint32_t Byte(char c)
{
    return static_cast<unsigned char>(c);
}

} // namespace

HASH_RET_TYPE RSHash(const std::string& str)
{
    const uint32_t b = 378551;
    uint32_t a = 63689;
    uint32_t h = 0;
    for (char c : str) {
        h = h * a + Byte(c);
        a *= b;
    }
    return h;
}

HASH_RET_TYPE JSHash(const std::string& str)
{
    uint32_t h = 1315423911;
    for (char c : str)
        h ^= (h << 5) + Byte(c) + (h >> 2);
    return h;
}

HASH_RET_TYPE PJWHash(const std::string& str)
{
    const uint32_t highBits = 0xF0000000;
    uint32_t h = 0;
    for (char c : str) {
        h = (h << 4) + Byte(c);
        const uint32_t test = h & highBits;
        if (test != 0)
            h = (h ^ (test >> 24)) & ~highBits;
    }
    return h;
}

// Gives the same values as PJWHash: clearing the set bits of the top nibble empties it, so results
// stay below 2^28.
HASH_RET_TYPE ELFHash(const std::string& str)
{
    uint32_t h = 0;
    for (char c : str) {
        h = (h << 4) + Byte(c);
        const uint32_t x = h & 0xF0000000;
        if (x != 0)
            h ^= x >> 24;
        h &= ~x;
    }
    return h;
}

HASH_RET_TYPE BKDRHash(const std::string& str)
{
    const uint32_t seed = 131;
    uint32_t h = 0;
    for (char c : str)
        h = h * seed + Byte(c);
    return h;
}

HASH_RET_TYPE SDBMHash(const std::string& str)
{
    uint32_t h = 0;
    // The shifts add up to h * 65599 + c.
    for (char c : str)
        h = Byte(c) + (h << 6) + (h << 16) - h;
    return h;
}

HASH_RET_TYPE DJBHash(const std::string& str)
{
    uint32_t h = 5381;
    for (char c : str)
        h = (h << 5) + h + Byte(c);
    return h;
}

HASH_RET_TYPE DEKHash(const std::string& str)
{
    uint32_t h = static_cast<uint32_t>(str.size());
    for (char c : str)
        h = ((h << 5) ^ (h >> 27)) ^ Byte(c);
    return h;
}

HASH_RET_TYPE BPHash(const std::string& str)
{
    uint32_t h = 0;
    // Bytes from 0x80 up are sign-extended here, so 0xFF flips all 32 bits. Each later byte shifts
    // a character 7 bits further, and after five of them (35 bits) it is gone: only the last five
    // characters decide the result.
    for (char c : str)
        h = (h << 7) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return h;
}

HASH_RET_TYPE FNVHash(const std::string& str)
{
    const uint32_t prime = 0x811C9DC5;
    uint32_t h = 0;
    for (char c : str) {
        h *= prime;
        h ^= Byte(c);
    }
    return h;
}

HASH_RET_TYPE APHash(const std::string& str)
{
    uint32_t h = 0xAAAAAAAA;
    for (size_t i = 0; i < str.size(); ++i) {
        const uint32_t c = Byte(str[i]);
        if ((i & 1) == 0)
            h ^= (h << 7) ^ (c * (h >> 3));
        else
            h ^= ~((h << 11) + (c ^ (h >> 5)));
    }
    return h;
}
