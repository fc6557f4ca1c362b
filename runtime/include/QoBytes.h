#pragma once
// Fixed-width unsigned integers in a stated byte order, read from and written to
// byte arrays. Each byte is moved by a shift, so neither the host's byte order
// nor the alignment of the address matters; compilers fold each function into
// one load or store (plus a byte swap where the orders differ).
//
// Every byte is widened to the result type before it is shifted: a byte of
// 0x80 or more shifted as an int would overflow into its sign bit.

#include <cstdint>

constexpr uint16_t QoGetLe16(const unsigned char* p)
{
    return static_cast<uint16_t>(static_cast<uint16_t>(p[0]) | static_cast<uint16_t>(p[1]) << 8);
}

constexpr uint32_t QoGetLe32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint64_t QoGetLe64(const unsigned char* p)
{
    return static_cast<uint64_t>(QoGetLe32(p)) | static_cast<uint64_t>(QoGetLe32(p + 4)) << 32;
}

constexpr uint16_t QoGetBe16(const unsigned char* p)
{
    return static_cast<uint16_t>(static_cast<uint16_t>(p[0]) << 8 | static_cast<uint16_t>(p[1]));
}

constexpr uint32_t QoGetBe32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16
        | static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

constexpr uint64_t QoGetBe64(const unsigned char* p)
{
    return static_cast<uint64_t>(QoGetBe32(p)) << 32 | static_cast<uint64_t>(QoGetBe32(p + 4));
}

constexpr void QoPutLe16(unsigned char* p, uint16_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}

constexpr void QoPutLe32(unsigned char* p, uint32_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

constexpr void QoPutLe64(unsigned char* p, uint64_t value)
{
    QoPutLe32(p, static_cast<uint32_t>(value));
    QoPutLe32(p + 4, static_cast<uint32_t>(value >> 32));
}

constexpr void QoPutBe16(unsigned char* p, uint16_t value)
{
    p[0] = static_cast<unsigned char>(value >> 8);
    p[1] = static_cast<unsigned char>(value);
}

constexpr void QoPutBe32(unsigned char* p, uint32_t value)
{
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

constexpr void QoPutBe64(unsigned char* p, uint64_t value)
{
    QoPutBe32(p, static_cast<uint32_t>(value >> 32));
    QoPutBe32(p + 4, static_cast<uint32_t>(value));
}

// The value of a hexadecimal digit of either case; -1 for any other byte.
constexpr int QoHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
