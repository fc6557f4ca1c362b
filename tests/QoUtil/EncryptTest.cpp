// The seeded byte scrambler.

#include "QoEncrypt.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string AllBytes()
{
    std::string bytes;
    // Longer than the 128-byte key table so positions wrap around it.
    for (int i = 0; i < 300; ++i)
        bytes += static_cast<char>(i * 37 + 11);
    return bytes;
}

std::string Scrambled(int seed, const std::string& text)
{
    std::string bytes = text;
    CQoEncrypt(seed).Encrypt(&bytes[0], static_cast<int>(bytes.size()));
    return bytes;
}

unsigned char RotateLeft(unsigned char b, unsigned n)
{
    return n == 0 ? b : static_cast<unsigned char>((b << n) | (b >> (8 - n)));
}

TEST(EncryptTest, MatchesTheKeyTableFromTheSeed)
{
    const std::string text = AllBytes();
    const std::string scrambled = Scrambled(1234, text);
    // The key table is the low bytes of the generator's values after srand48(seed).
    srand48(1234);
    unsigned char key[128];
    for (unsigned char& k : key)
        k = static_cast<unsigned char>(lrand48());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char expected = RotateLeft(static_cast<unsigned char>(text[i]), i % 8) ^ key[i % 128];
        ASSERT_EQ(expected, static_cast<unsigned char>(scrambled[i])) << i;
    }
}

TEST(EncryptTest, SameSeedSameBytesAndRoundTrip)
{
    const std::string text = AllBytes();
    for (int seed : { 0, 1, -7, 20130101 }) {
        const std::string once = Scrambled(seed, text);
        EXPECT_EQ(once, Scrambled(seed, text)) << seed;
        EXPECT_NE(text, once) << seed;
        std::string back = once;
        CQoEncrypt(seed).Decrypt(&back[0], static_cast<int>(back.size()));
        EXPECT_EQ(text, back) << seed;
    }
    EXPECT_NE(Scrambled(1, text), Scrambled(2, text));
}

TEST(EncryptTest, ByteZeroIsOnlyXored)
{
    // Two objects of one seed share the key byte; flipping one bit of byte 0
    // flips the same bit of the output, which a rotation would move.
    for (unsigned bit = 0; bit < 8; ++bit) {
        const std::string a = Scrambled(99, std::string(1, '\0'));
        const std::string b = Scrambled(99, std::string(1, static_cast<char>(1u << bit)));
        EXPECT_EQ(1u << bit, static_cast<unsigned>(static_cast<unsigned char>(a[0] ^ b[0]))) << bit;
    }
}

TEST(EncryptTest, NullOrNonPositiveLengthChangesNothing)
{
    CQoEncrypt enc(5);
    std::string bytes = "untouched";
    enc.Encrypt(&bytes[0], 0);
    enc.Encrypt(&bytes[0], -3);
    enc.Decrypt(&bytes[0], 0);
    enc.Decrypt(&bytes[0], -1);
    enc.Encrypt(nullptr, 4);
    enc.Decrypt(nullptr, 4);
    EXPECT_EQ("untouched", bytes);
}

} // namespace
