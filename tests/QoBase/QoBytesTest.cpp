#include "QoBytes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using Bytes = std::array<unsigned char, 8>;

// One byte pattern and what it reads as in each width and order.
struct Pattern {
    const char* label;
    Bytes bytes;
    uint16_t le16, be16;
    uint32_t le32, be32;
    uint64_t le64, be64;
};

const Pattern kPatterns[] = {
    { "counting", { 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08 }, 0x0201, 0x0102, 0x04030201u,
        0x01020304u, 0x0807060504030201ull, 0x0102030405060708ull },
    // A top byte of 0x80 shifted as an int overflows into the sign bit, and a
    // sign-extended 32-bit half would fill the upper half of a 64-bit value.
    { "high bits", { 0x00, 0x80, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80 }, 0x8000, 0x0080, 0x80008000u,
        0x00800080u, 0x8000000080008000ull, 0x0080008000000080ull },
    { "mixed", { 0x80, 0x01, 0xFF, 0x7F, 0x00, 0xC3, 0x5A, 0x81 }, 0x0180, 0x8001, 0x7FFF0180u, 0x8001FF7Fu,
        0x815AC3007FFF0180ull, 0x8001FF7F00C35A81ull },
    { "all ones", { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, 0xFFFF, 0xFFFF, 0xFFFFFFFFu,
        0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull },
    { "zero", {}, 0, 0, 0, 0, 0, 0 },
};

constexpr unsigned char kFolded[] = { 0x12, 0x34, 0x56, 0x78 };
static_assert(QoGetLe32(kFolded) == 0x78563412u && QoGetBe32(kFolded) == 0x12345678u, "usable in constants");

constexpr unsigned char kGuard = 0xA5;

// Whether `out` holds the first `width` bytes of `bytes` at `at` and the guard
// byte everywhere else.
bool HoldsAt(const unsigned char (&out)[24], size_t at, const Bytes& bytes, size_t width)
{
    unsigned char expected[24];
    std::memset(expected, kGuard, sizeof(expected));
    std::memcpy(expected + at, bytes.data(), width);
    return std::memcmp(out, expected, sizeof(out)) == 0;
}

// Reads and writes at every offset of a buffer, so unaligned addresses are
// covered; the bytes around a write must stay as they were.
TEST(QoBytes, ReadsAndWritesEachWidthInBothOrders)
{
    for (const Pattern& p : kPatterns) {
        SCOPED_TRACE(p.label);
        for (size_t at = 0; at < 8; ++at) {
            SCOPED_TRACE(at);
            unsigned char buffer[24];
            const auto fresh = [&]() {
                std::memset(buffer, kGuard, sizeof(buffer));
                return buffer + at;
            };
            std::memcpy(fresh(), p.bytes.data(), 8);
            EXPECT_EQ(QoGetLe16(buffer + at), p.le16);
            EXPECT_EQ(QoGetBe16(buffer + at), p.be16);
            EXPECT_EQ(QoGetLe32(buffer + at), p.le32);
            EXPECT_EQ(QoGetBe32(buffer + at), p.be32);
            EXPECT_EQ(QoGetLe64(buffer + at), p.le64);
            EXPECT_EQ(QoGetBe64(buffer + at), p.be64);

            QoPutLe16(fresh(), p.le16);
            EXPECT_TRUE(HoldsAt(buffer, at, p.bytes, 2));
            QoPutLe32(fresh(), p.le32);
            EXPECT_TRUE(HoldsAt(buffer, at, p.bytes, 4));
            QoPutLe64(fresh(), p.le64);
            EXPECT_TRUE(HoldsAt(buffer, at, p.bytes, 8));
            QoPutBe16(fresh(), p.be16);
            EXPECT_TRUE(HoldsAt(buffer, at, p.bytes, 2));
            QoPutBe32(fresh(), p.be32);
            EXPECT_TRUE(HoldsAt(buffer, at, p.bytes, 4));
            QoPutBe64(fresh(), p.be64);
            EXPECT_TRUE(HoldsAt(buffer, at, p.bytes, 8));
        }
    }
}

// A value written in one order and read in the other comes back byte-swapped.
TEST(QoBytes, TheTwoOrdersAreByteSwapsOfEachOther)
{
    unsigned char buffer[8];
    QoPutLe64(buffer, 0x0123456789ABCDEFull);
    EXPECT_EQ(QoGetBe64(buffer), 0xEFCDAB8967452301ull);
    QoPutBe32(buffer, 0x89ABCDEFu);
    EXPECT_EQ(QoGetLe32(buffer), 0xEFCDAB89u);
    QoPutLe16(buffer, 0x80FF);
    EXPECT_EQ(QoGetBe16(buffer), 0xFF80);
}

} // namespace
