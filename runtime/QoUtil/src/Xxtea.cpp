/*
 * Encrypts and decrypts byte strings with XXTEA. Text is packed into 32-bit words with its byte
 * length appended, the words are mixed in place under a four-word key, and the result is unpacked
 * to bytes. Decryption runs the rounds backwards and uses the recovered length to cut the padding
 * or reject the result.
 */
#include "Xxtea.h"

#include <cstdint>

namespace xxtea {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;
// A long may have 64 bits, so words are cut to their low 32 before use.
constexpr long kWordMask = 0xFFFFFFFFL;

using Words = std::vector<uint32_t>;

Words ToWords(const std::vector<long>& v)
{
    Words words;
    words.reserve(v.size());
    for (long w : v)
        words.push_back(static_cast<uint32_t>(w & kWordMask));
    return words;
}

std::vector<long> FromWords(const Words& words)
{
    return std::vector<long>(words.begin(), words.end());
}

// The first four key words, zero-padded.
void KeyWords(const std::string& key, uint32_t k[4])
{
    const Words words = ToWords(str2data(key, false));
    // Uses at most 16 key bytes; later ones have no effect.
    for (size_t i = 0; i < 4; ++i)
        k[i] = i < words.size() ? words[i] : 0;
}

inline uint32_t Mx(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e, const uint32_t k[4])
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void EncryptWords(Words& v, const uint32_t k[4])
{
    const size_t n = v.size();
    const size_t last = n - 1;
    uint32_t z = v[last];
    uint32_t sum = 0;
    // Short inputs get more rounds: 2 words take 32, and 53 or more take 6. The count must match
    // the one in DecryptWords.
    for (size_t rounds = 6 + 52 / n; rounds > 0; --rounds) {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        for (size_t p = 0; p < n; ++p) {
            const uint32_t y = v[p == last ? 0 : p + 1];
            // z carries the word just changed into the next step, while y is the following word;
            // for the last word, y is v[0] as already updated in this round.
            z = v[p] += Mx(sum, y, z, p, e, k);
        }
    }
}

void DecryptWords(Words& v, const uint32_t k[4])
{
    const size_t n = v.size();
    const size_t last = n - 1;
    const uint32_t rounds = static_cast<uint32_t>(6 + 52 / n);
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    // The sum wraps modulo 2^32. Because kDelta is odd, it reaches 0 only after exactly `rounds`
    // subtractions.
    while (sum != 0) {
        const uint32_t e = (sum >> 2) & 3;
        // Goes from last to first, so each step sees the same neighbours as the encryption step it
        // undoes.
        for (size_t p = last + 1; p-- > 0;) {
            const uint32_t z = v[p == 0 ? last : p - 1];
            y = v[p] -= Mx(sum, y, z, p, e, k);
        }
        sum -= kDelta;
    }
}

} // namespace

std::vector<long> str2data(const std::string& s, bool appendLength)
{
    const size_t words = (s.size() + 3) / 4;
    std::vector<long> v(words + (appendLength ? 1 : 0), 0);
    for (size_t i = 0; i < s.size(); ++i) {
        const uint32_t byte = static_cast<unsigned char>(s[i]);
        // Packs little-endian: "abcd" becomes 0x64636261. Unused bytes of the final word stay
        // zero.
        v[i / 4] |= static_cast<long>(byte << ((i % 4) * 8));
    }
    if (appendLength)
        v[words] = static_cast<long>(static_cast<uint32_t>(s.size()));
    return v;
}

std::string data2str(const std::vector<long>& v, bool hasLength)
{
    std::string out;
    out.reserve(v.size() * 4);
    for (long w : v) {
        const uint32_t word = static_cast<uint32_t>(w & kWordMask);
        for (unsigned b = 0; b < 4; ++b)
            out += static_cast<char>((word >> (b * 8)) & 0xFF);
    }
    if (!hasLength)
        return out;
    if (v.empty())
        return std::string();
    const uint64_t n = 4 * static_cast<uint64_t>(v.size() - 1);
    const uint64_t m = static_cast<uint32_t>(v.back() & kWordMask);
    // The length must fall within the last data word. For "hello", two data words give n = 8, so 5
    // to 8 are accepted and 4 or 9 yield an empty string.
    if (m + 3 < n || m > n)
        return std::string();
    out.resize(static_cast<size_t>(m));
    return out;
}

std::string encrypt(const std::string& data, const std::string& key)
{
    if (data.empty())
        return std::string();
    // The appended length guarantees at least two words, so the output is at least 8 bytes and a
    // multiple of 4.
    Words v = ToWords(str2data(data, true));
    uint32_t k[4];
    KeyWords(key, k);
    EncryptWords(v, k);
    return data2str(FromWords(v), false);
}

std::string decrypt(const std::string& data, const std::string& key)
{
    if (data.empty())
        return std::string();
    Words v = ToWords(str2data(data, false));
    // One word cannot hold a text and its length: no encryption makes it.
    if (v.size() < 2)
        return std::string();
    uint32_t k[4];
    KeyWords(key, k);
    DecryptWords(v, k);
    return data2str(FromWords(v), true);
}

} // namespace xxtea
