/*
 * Computes MD5 digests of memory, text and files. Each constructor resets the context, and input
 * ends up in the byte-level Update, which counts bits, gathers partial blocks in m_buffer and
 * hands full 64-byte blocks to transform. That runs 64 steps expanded at compile time and adds
 * their outcome to m_state. digest() has final() push padding and the bit count through the same
 * Update, then puts the context back so hashing can go on.
 */
#include "Md5.h"

#include "QoBytes.h"
#include "QoFileAccess.h"

#include <cstring>
#include <utility>

// The other 63 bytes are zero by aggregate initialisation. final() takes 1 to 64 bytes from the
// front, so the 0x80 marker always goes in.
const unsigned char CMd5::PADDING[64] = { 0x80 };
const char CMd5::HEX[16] = { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f' };

namespace {

// Must stay a power of two: kBlock - 1 serves as the mask that gives the position within a block.
constexpr unsigned kBlock = 64;
constexpr unsigned kStreamChunk = 1024;

// n must be 1 to 31, since a shift by 32 is undefined; kShift holds 4 to 23.
inline uint32_t RotateLeft(uint32_t x, unsigned n)
{
    return (x << n) | (x >> (32 - n));
}
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) | (~x & z);
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}

// Per-step shift amounts and sine-derived constants of RFC 1321, in step order.
constexpr unsigned kShift[64] = { 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9, 14, 20, 5,
    9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 6, 10,
    15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21 };

constexpr uint32_t kSine[64]
    = { 0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
          0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
          0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
          0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
          0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
          0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
          0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
          0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391 };

// Step k of the 64: every shift, constant and word index is a compile-time
// value, so the compiler can unroll the whole block (a loop choosing them at
// run time is about half as fast). v holds a, b, c, d; the step's target
// register moves one place back each step.
template <unsigned K> inline void Md5Step(uint32_t* v, const uint32_t* x)
{
    // Steps 0, 1, 2, 3 write v[0], v[3], v[2], v[1], then the cycle repeats. The b read below is
    // therefore the register the previous step wrote.
    constexpr unsigned t = (4 - K % 4) % 4;
    // Each round visits all 16 words once in its own order; step 17, for example, reads word (5 *
    // 17 + 1) % 16 = 6.
    constexpr unsigned word = K < 16 ? K
        : K < 32                     ? (5 * K + 1) % 16
        : K < 48                     ? (3 * K + 5) % 16
                                     : (7 * K) % 16;
    const uint32_t b = v[(t + 1) % 4], c = v[(t + 2) % 4], d = v[(t + 3) % 4];
    if constexpr (K >= 16 && K < 32) {
        // G's two halves share no bits, so it is added in two parts: the part
        // without b, the result of the step before, is summed while that step
        // is still running.
        const uint32_t early = v[t] + x[word] + kSine[K] + (c & ~d);
        v[t] = b + RotateLeft(early + (b & d), kShift[K]);
    } else {
        uint32_t mixed;
        if constexpr (K < 16)
            mixed = F(b, c, d);
        else if constexpr (K < 48)
            mixed = H(b, c, d);
        else
            mixed = I(b, c, d);
        v[t] = b + RotateLeft(v[t] + mixed + x[word] + kSine[K], kShift[K]);
    }
}

// The comma fold runs strictly left to right, which the steps need because each reads its
// predecessor's result.
template <size_t... K> inline void AllSteps(uint32_t* v, const uint32_t* x, std::index_sequence<K...>)
{
    (Md5Step<K>(v, x), ...);
}

} // namespace

CMd5::CMd5()
{
    Reset();
}

CMd5::CMd5(const void* data, unsigned len)
{
    Reset();
    Update(data, len);
}

CMd5::CMd5(const StringT& text)
{
    Reset();
    Update(text);
}

CMd5::CMd5(std::ifstream& in)
{
    Reset();
    Update(in);
}

CMd5::CMd5(const StringT& path, bool bPackage)
{
    Reset();
    if (bPackage) {
        Update(QoFReadAll(path.c_str()));
        return;
    }
    // A file that does not open leaves the context as Reset made it, hence the digest of empty
    // input.
    std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
    if (in.is_open())
        Update(in);
}

void CMd5::Reset()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_count[0] = m_count[1] = 0;
    std::memset(m_buffer, 0, sizeof(m_buffer));
    std::memset(m_digest, 0, sizeof(m_digest));
    m_finished = false;
}

void CMd5::Update(const unsigned char* data, unsigned len)
{
    // Drops the cached digest, so the next digest() call computes it again.
    m_finished = false;
    if (!data || len == 0)
        return;
    unsigned index = (m_count[0] >> 3) & (kBlock - 1);
    const uint32_t bits = static_cast<uint32_t>(len) << 3;
    // m_count is a 64-bit bit count, low word first. A sum smaller than its addend has wrapped and
    // carries one into the high word.
    m_count[0] += bits;
    if (m_count[0] < bits)
        ++m_count[1];
    // The three bits lost by len << 3 belong in the high word: a len of 0x20000000 adds 0 to the
    // low word and 1 here.
    m_count[1] += static_cast<uint32_t>(len) >> 29;

    const unsigned partLen = kBlock - index;
    unsigned i = 0;
    // With 60 bytes buffered and len 100, 4 bytes complete the buffer, bytes 4 to 67 are hashed
    // straight from data, and the last 32 start the buffer anew.
    if (len >= partLen) {
        std::memcpy(&m_buffer[index], data, partLen);
        transform(m_buffer);
        for (i = partLen; i + kBlock - 1 < len; i += kBlock)
            transform(&data[i]);
        index = 0;
    }
    std::memcpy(&m_buffer[index], &data[i], len - i);
}

void CMd5::Update(const void* data, unsigned len)
{
    Update(static_cast<const unsigned char*>(data), len);
}

void CMd5::Update(const StringT& text)
{
    Update(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()));
}

void CMd5::Update(std::ifstream& in)
{
    m_finished = false;
    if (!in || in.bad())
        return;
    char chunk[kStreamChunk];
    while (!in.eof()) {
        in.read(chunk, sizeof(chunk));
        const std::streamsize got = in.gcount();
        // The last, short read sets eof and fail but still delivers bytes, so gcount decides, not
        // the stream state. Stopping at zero bytes keeps a failed stream that never reaches eof
        // from looping forever.
        if (got > 0)
            Update(chunk, static_cast<unsigned>(got));
        if (in.bad() || got == 0)
            break;
    }
    in.close();
}

const unsigned char* CMd5::digest()
{
    if (!m_finished) {
        final();
        // Set only after final(), whose own Update calls clear the flag.
        m_finished = true;
    }
    return m_digest;
}

StringT CMd5::GetResult()
{
    StringT out;
    bytesToHexString(out, digest(), sizeof(m_digest));
    return out;
}

void CMd5::bytesToHexString(StringT& out, const unsigned char* data, unsigned len)
{
    for (unsigned i = 0; i < len; ++i) {
        out += HEX[data[i] >> 4];
        out += HEX[data[i] & 0x0f];
    }
}

// Padding goes through Update and so alters state, count and buffer; all three are saved first and
// restored once the digest is written.
void CMd5::final()
{
    uint32_t savedState[4];
    uint32_t savedCount[2];
    unsigned char savedBuffer[kBlock];
    std::memcpy(savedState, m_state, sizeof(m_state));
    std::memcpy(savedCount, m_count, sizeof(m_count));
    std::memcpy(savedBuffer, m_buffer, sizeof(m_buffer));

    unsigned char bits[8];
    // The length must be taken before padding, because Update adds the padding to m_count.
    encode(m_count, bits, sizeof(bits));
    const unsigned index = (m_count[0] >> 3) & (kBlock - 1);
    // Pads to 56 bytes modulo 64, by at least one byte: index 55 gives 1, index 56 gives 64. The 8
    // length bytes then fill the block exactly, so its transform has run before m_state is
    // encoded.
    const unsigned padLen = index < 56 ? 56 - index : 120 - index;
    Update(PADDING, padLen);
    Update(bits, sizeof(bits));
    encode(m_state, m_digest, sizeof(m_digest));

    std::memcpy(m_state, savedState, sizeof(m_state));
    std::memcpy(m_count, savedCount, sizeof(m_count));
    std::memcpy(m_buffer, savedBuffer, sizeof(m_buffer));
}

// len counts output bytes and must be a multiple of 4; decode has the same rule for its input.
void CMd5::encode(const uint32_t* input, unsigned char* output, unsigned len)
{
    for (unsigned i = 0, j = 0; j < len; ++i, j += 4)
        QoPutLe32(output + j, input[i]);
}

void CMd5::decode(const unsigned char* input, uint32_t* output, unsigned len)
{
    for (unsigned i = 0, j = 0; j < len; ++i, j += 4)
        output[i] = QoGetLe32(input + j);
}

void CMd5::transform(const unsigned char* block)
{
    uint32_t x[16];
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The block's words are little-endian, as this host's are: one copy reads
    // them all, where the portable decode costs a call and a loop per block.
    std::memcpy(x, block, sizeof(x));
#else
    decode(block, x, kBlock);
#endif
    // The steps work on a copy because the block's result is added to the state from before it.
    uint32_t v[4] = { m_state[0], m_state[1], m_state[2], m_state[3] };
    AllSteps(v, x, std::make_index_sequence<64>());
    for (unsigned i = 0; i < 4; ++i)
        m_state[i] += v[i];
}
