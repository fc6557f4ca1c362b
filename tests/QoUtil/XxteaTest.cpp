// The XXTEA string cipher: vectors from an independent implementation, the
// word packing and the failure forms.

#include "Xxtea.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Without QO_SOURCE_DIR the path is taken from the current folder, so the tests then depend on
// where they are started.
std::string VectorFile()
{
    const char* src = std::getenv("QO_SOURCE_DIR");
    return std::string(src != nullptr ? src : ".") + "/../shared/vectors/xxtea.tsv";
}

// Turns each pair of digits into one byte, so "4a6f" gives "Jo". An odd last digit is dropped, and
// stoi throws on a pair that does not start with a hex digit.
std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

struct VectorRow {
    std::string key;
    std::string plain;
    std::string cipher;
};

// False when the file is absent; a row that does not parse fails the test.
bool ReadVectors(std::vector<VectorRow>& rows)
{
    std::ifstream in(VectorFile());
    if (!in)
        return false;
    std::string line;
    // Reads the first line only to drop it; the rows start on the second.
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        std::string key, plain, cipher;
        std::getline(fields, key, '\t');
        std::getline(fields, plain, '\t');
        std::getline(fields, cipher, '\t');
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // returning bool. The row is still added, so its comparison runs too.
        EXPECT_FALSE(cipher.empty()) << line.substr(0, 80);
        rows.push_back({ FromHex(key), FromHex(plain), FromHex(cipher) });
    }
    return true;
}

TEST(XxteaTest, IndependentVectorsBothWays)
{
    std::vector<VectorRow> rows;
    if (!ReadVectors(rows)) {
        const char* ci = std::getenv("CI");
        // On a CI machine the absent file is a failure, so the check cannot vanish unnoticed
        // there; elsewhere the test is skipped.
        if (ci != nullptr && std::string(ci) == "true")
            FAIL() << "vector file missing: " << VectorFile();
        GTEST_SKIP() << "vector file missing: " << VectorFile();
    }
    ASSERT_FALSE(rows.empty());
    for (size_t i = 0; i < rows.size(); ++i) {
        const VectorRow& r = rows[i];
        EXPECT_EQ(r.cipher, xxtea::encrypt(r.plain, r.key)) << "row " << i + 1;
        EXPECT_EQ(r.plain, xxtea::decrypt(r.cipher, r.key)) << "row " << i + 1;
    }
}

TEST(XxteaTest, LengthsAndRoundTrip)
{
    const std::string key = "0123456789abcdef";
    for (const std::string& text :
        { std::string("hello"), std::string("\x00\xff\x80", 3), std::string(4097, 'x') }) {
        const std::string cipher = xxtea::encrypt(text, key);
        // The text is padded to whole 4-byte words and one word for its length is added: "hello"
        // takes 8 + 4 = 12 bytes, and 4097 bytes take 4100 + 4 = 4104.
        EXPECT_EQ((text.size() + 3) / 4 * 4 + 4, cipher.size()) << text.size();
        EXPECT_NE(text, cipher.substr(0, text.size()));
        EXPECT_EQ(text, xxtea::decrypt(cipher, key)) << text.size();
    }
    EXPECT_EQ(12u, xxtea::encrypt("hello", key).size());
}

TEST(XxteaTest, EmptyAndWrongKeyAndDamage)
{
    const std::string key = "0123456789abcdef";
    EXPECT_EQ("", xxtea::encrypt("", key));
    EXPECT_EQ("", xxtea::decrypt("", key));
    const std::string cipher = xxtea::encrypt("hello", key);
    // The keys differ only in the case of the last letter. An empty string is the sole sign of
    // failure, so it reads the same as decrypting an empty input.
    EXPECT_EQ("", xxtea::decrypt(cipher, "0123456789abcdeF"));
    std::string damaged = cipher;
    damaged[0] = static_cast<char>(damaged[0] ^ 1);
    EXPECT_EQ("", xxtea::decrypt(damaged, key));
    // Too short to hold a text and its length.
    EXPECT_EQ("", xxtea::decrypt("abc", key));
    // 11 of the 12 bytes no longer make whole words.
    EXPECT_EQ("", xxtea::decrypt(cipher.substr(0, 11), key));
}

TEST(XxteaTest, KeysAreCutOrZeroPaddedToSixteenBytes)
{
    const std::string text = "key handling";
    // The second key is 20 bytes long, and its last 4 have no effect.
    EXPECT_EQ(xxtea::encrypt(text, "0123456789abcdef"), xxtea::encrypt(text, "0123456789abcdefWXYZ"));
    // Three key bytes and 13 zeros fill the 16. The equality also means a short key cannot be told
    // from the same key with zeros appended.
    EXPECT_EQ(
        xxtea::encrypt(text, std::string("k3y", 3) + std::string(13, '\0')), xxtea::encrypt(text, "k3y"));
    EXPECT_NE(xxtea::encrypt(text, "k3y"), xxtea::encrypt(text, "k3z"));
}

TEST(XxteaTest, WordPacking)
{
    // The first character goes into the lowest byte: "abcd" gives 0x64636261, the rest "e" gives
    // 0x65, and true appends the length 5 as a third word.
    const std::vector<long> words = xxtea::str2data("abcde", true);
    ASSERT_EQ(3u, words.size());
    EXPECT_EQ(0x64636261L, words[0]);
    EXPECT_EQ(0x65L, words[1]);
    EXPECT_EQ(5L, words[2]);
    EXPECT_EQ(2u, xxtea::str2data("abcde", false).size());
    // High bytes stay within a 32-bit word: where long is wider the word is
    // not sign-extended; a 32-bit long holds the same bits as -1.
    const long allOnes = sizeof(long) == 4 ? -1L : static_cast<long>(0xFFFFFFFFLL);
    EXPECT_EQ(allOnes, xxtea::str2data("\xff\xff\xff\xff", false)[0]);

    EXPECT_EQ("abcde", xxtea::data2str(words, true));
    // Without the length word nothing is cut: all three words come out as 12 bytes, padding and
    // length included.
    EXPECT_EQ(std::string("abcde\0\0\0\x05\0\0\0", 12), xxtea::data2str(words, false));
    // Bits above the low 32 of a word (where long is wider) are ignored.
    long wide = 0x64636261L;
    if (sizeof(long) > 4)
        wide |= static_cast<long>(0x7FLL << 32);
    EXPECT_EQ("abcd", xxtea::data2str({ wide, 4 }, true));

    // Two data words hold 8 bytes, so a length of 5 to 8 fits. With 4 the second word would not be
    // needed, 9 is more than there is, and -1 is no length; these give an empty string.
    struct {
        long length;
        const char* expected;
    } lengths[] = { { 8, "abcdefgh" }, { 5, "abcde" }, { 4, "" }, { 9, "" }, { -1, "" } };
    for (const auto& c : lengths)
        EXPECT_EQ(c.expected, xxtea::data2str({ 0x64636261L, 0x68676665L, c.length }, true)) << c.length;
    EXPECT_EQ("", xxtea::data2str({}, true));
}

} // namespace
