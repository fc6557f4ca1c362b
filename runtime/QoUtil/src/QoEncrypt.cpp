/*
 * Scrambles a buffer in place: each byte is rotated by its index modulo 8, then XORed with a
 * repeating key drawn from the seed. Decrypting needs the same seed and the same starting offset,
 * because rotation and key byte both follow the index.
 */
#include "QoEncrypt.h"

#include <cstdlib>

namespace {

inline unsigned char RotateLeft8(unsigned char b, unsigned n)
{
    return static_cast<unsigned char>(((b << n) | (b >> ((8 - n) & 7))) & 0xFF);
}

inline unsigned char RotateRight8(unsigned char b, unsigned n)
{
    return static_cast<unsigned char>(((b >> n) | (b << ((8 - n) & 7))) & 0xFF);
}

} // namespace

CQoEncrypt::CQoEncrypt(int seed)
{
    srand48(seed);
    for (unsigned char& k : m_key)
        k = static_cast<unsigned char>(lrand48() & 0xFF);
}

void CQoEncrypt::Encrypt(void* data, int len)
{
    if (!data || len <= 0)
        return;
    unsigned char* bytes = static_cast<unsigned char*>(data);
    for (int i = 0; i < len; ++i)
        bytes[i] = RotateLeft8(bytes[i], static_cast<unsigned>(i % 8)) ^ m_key[i % sizeof(m_key)];
}

// The XOR comes off before the rotation, the reverse of Encrypt's order.
void CQoEncrypt::Decrypt(void* data, int len)
{
    if (!data || len <= 0)
        return;
    unsigned char* bytes = static_cast<unsigned char*>(data);
    for (int i = 0; i < len; ++i)
        bytes[i] = RotateRight8(bytes[i] ^ m_key[i % sizeof(m_key)], static_cast<unsigned>(i % 8));
}
