// The string hash family and Str2ID. Expected values were computed with an
// independent script (arbitrary-precision integers masked to 32 bits).

#include "QoHash.h"
#include "QoUtil.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Bytes above 0x7F decide between signed and unsigned reading.
const std::string kInputs[] = { "", "abc", std::string("\x80\xffQo-runtime\xe9\x01", 14) };

struct HashCase {
    const char* name;
    HASH_RET_TYPE (*hash)(const std::string&);
    HASH_RET_TYPE expected[3];
};

const HashCase kCases[] = {
    { "RSHash", RSHash, { 0x00000000, 0xB1012AAC, 0x959CDB2A } },
    { "JSHash", JSHash, { 0x4E67C6A7, 0x1A9B17A1, 0x78F76388 } },
    { "PJWHash", PJWHash, { 0x00000000, 0x00006783, 0x012E8351 } },
    { "ELFHash", ELFHash, { 0x00000000, 0x00006783, 0x012E8351 } },
    { "BKDRHash", BKDRHash, { 0x00000000, 0x001998F2, 0x2429D53C } },
    { "SDBMHash", SDBMHash, { 0x00000000, 0x3025F862, 0x42FBC6A0 } },
    { "DJBHash", DJBHash, { 0x00001505, 0x0B885C8B, 0xC582A67F } },
    { "DEKHash", DEKHash, { 0x00000000, 0x00000823, 0xB79EDA1D } },
    { "BPHash", BPHash, { 0x00000000, 0x00187163, 0x6246B481 } },
    { "FNVHash", FNVHash, { 0x00000000, 0xF355C740, 0x3651C2AC } },
    { "APHash", APHash, { 0xAAAAAAAA, 0x25C7FF88, 0x0D91102B } },
};

TEST(HashTest, EachHashOnItsVectors)
{
    for (const HashCase& c : kCases)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(c.expected[i], c.hash(kInputs[i])) << c.name << " input " << i;
}

TEST(HashTest, BPHashSignExtendsHighBytes)
{
    // One byte 0x80 contributes FFFFFF80; shifted out bits are lost.
    EXPECT_EQ(0xFFFFFF80u, BPHash(std::string(1, '\x80')));
    EXPECT_EQ(0xFFFFFFFFu, BPHash(std::string(1, '\xff')));
    EXPECT_EQ((0xFFFFFFFFu << 7) ^ 0x41u,
        BPHash("\xff"
               "A"));
    // Embedded NUL bytes are hashed, not an end.
    EXPECT_EQ(0x61u << 7, BPHash(std::string("a\0", 2)));
}

TEST(HashTest, Str2ID)
{
    struct {
        const char* text;
        int expected;
    } cases[] = {
        { "", 0 },
        { "ab", 3299 },
        // Unsigned bytes: 0xFF counts 255.
        { "\xff", 255 },
        // The running value passes 2^32 and wraps.
        { "zzzzzzzz", static_cast<int>(0x6C1A6ED0u) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Str2ID(c.text)) << c.text;
    EXPECT_EQ(0, Str2ID(nullptr));
}

} // namespace
