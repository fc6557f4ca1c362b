// The QuickLZ block codec: byte-identical blocks to the original library in
// both of its pointer widths, round trips, and damaged blocks that stop the
// decoder inside its buffers.
#include "QuickLZBlock.h"

#include "TempDir.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ToBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

bool FileExists(const std::string& path)
{
    // Opening is the whole test, so an empty file counts as present.
    return std::ifstream(path, std::ios::binary).good();
}

// Compresses into a buffer with kQlzBlockOverhead spare bytes, then trims it to the returned
// length. QlzCompressBlock is not told the buffer's size, so the caller must supply that room.
Bytes Compress(const Bytes& in, bool width32)
{
    Bytes out(in.size() + kQlzBlockOverhead, 0);
    const size_t len = QlzCompressBlock(in.data(), in.size(), out.data(), width32);
    out.resize(len);
    return out;
}

// Decodes from a buffer exactly `block` long into one exactly `cap` long, so
// the sanitizer sees any step outside either.
size_t Decode(const Bytes& block, size_t cap, Bytes* out = nullptr)
{
    Bytes exact(block);
    std::vector<unsigned char> dst(cap);
    const size_t n = QlzDecompressBlock(exact.data(), exact.size(), dst.data(), dst.size());
    if (out != nullptr) {
        // A refused block returns 0, so the caller then receives an empty vector and not
        // half-decoded bytes.
        dst.resize(n);
        *out = dst;
    }
    return n;
}

Bytes RandomBytes(size_t n, unsigned seed)
{
    // The standard fixes this generator's sequence, so a seed gives the same bytes on every
    // platform and a failure can be repeated.
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b)
        c = static_cast<unsigned char>(rng());
    return b;
}

// Builds compressible text from a dozen words picked by a seeded generator. The last word is cut
// so that the length is exactly n.
Bytes TextBytes(size_t n, unsigned seed)
{
    static const char* const kWords[] = { "the ", "sprite ", "layer ", "moves ", "quickly ", "over ", "a ",
        "scene, ", "and ", "then\n", "waits. ", "Lua " };
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n)
        s += kWords[rng() % (sizeof(kWords) / sizeof(kWords[0]))];
    s.resize(n);
    return ToBytes(s);
}

// Repeats a run of `period` different bytes. With period 200 the values pass 255 and wrap, 'A' +
// 199 = 264 becoming 8, but they stay distinct as long as the period is at most 256.
Bytes PatternBytes(size_t n, size_t period)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>('A' + i % period);
    return b;
}

std::string VectorDir()
{
    // Without the variable the path is taken relative to the current directory.
    const char* src = std::getenv("QO_SOURCE_DIR");
    return std::string(src != nullptr ? src : ".") + "/../shared/vectors/quicklz";
}

bool VectorsPresent()
{
    return FileExists(VectorDir() + "/manifest.tsv");
}

std::vector<std::string> VectorNames()
{
    std::ifstream manifest(VectorDir() + "/manifest.tsv");
    std::vector<std::string> names;
    std::string line;
    // The first line of the manifest is dropped; names start on the second.
    std::getline(manifest, line);
    while (std::getline(manifest, line)) {
        const size_t tab = line.find('\t');
        // Lines without a tab, or with nothing before it, name no vector and are passed over.
        if (tab != std::string::npos && tab > 0)
            names.push_back(line.substr(0, tab));
    }
    return names;
}

// This has to be a macro because FAIL and GTEST_SKIP return from the function they stand in; in a
// helper they would leave only the helper and the test would go on. A missing folder fails the run
// when CI is "true" and skips the test elsewhere. The do-while makes the whole a single statement.
#define REQUIRE_VECTORS()                                                                                    \
    do {                                                                                                     \
        if (!VectorsPresent()) {                                                                             \
            const char* ci = std::getenv("CI");                                                              \
            if (ci != nullptr && std::string(ci) == "true")                                                  \
                FAIL() << "vector folder missing: " << VectorDir();                                          \
            GTEST_SKIP() << "vector folder missing: " << VectorDir();                                        \
        }                                                                                                    \
    } while (0)

TEST(QuickLZBlock, ReproducesAndDecodesEveryVector)
{
    REQUIRE_VECTORS();
    const std::vector<std::string> names = VectorNames();
    // An empty or unreadable manifest would otherwise let the loop pass without checking anything.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string base = VectorDir() + "/" + name;
        const Bytes in = ToBytes(ReadFileText(base + ".in"));
        const Bytes q64 = ToBytes(ReadFileText(base + ".qlz"));
        // A .q32 file exists only where the 32-bit block differs. Without one, both widths must
        // give the .qlz bytes.
        const Bytes q32 = FileExists(base + ".q32") ? ToBytes(ReadFileText(base + ".q32")) : q64;
        ASSERT_FALSE(in.empty());
        EXPECT_EQ(Compress(in, false), q64);
        EXPECT_EQ(Compress(in, true), q32);
        // The decoder takes no width, so it must read the blocks of both.
        for (const Bytes* block : { &q64, &q32 }) {
            Bytes out;
            EXPECT_EQ(Decode(*block, in.size(), &out), in.size());
            EXPECT_EQ(out, in);
        }
    }
}

// Without a width the codec writes what the original's build of the same
// pointer width wrote: .q32 in a 32-bit build, .qlz in a 64-bit one.
TEST(QuickLZBlock, WidthsDifferOnlyWhereVectorsSayAndDefaultFollowsPlatform)
{
    REQUIRE_VECTORS();
    for (const std::string& name : VectorNames()) {
        SCOPED_TRACE(name);
        const std::string base = VectorDir() + "/" + name;
        const Bytes in = ToBytes(ReadFileText(base + ".in"));
        const bool twin = FileExists(base + ".q32");
        // Checks both directions: a difference without a .q32 file fails, and so does a .q32 file
        // whose input gives equal blocks.
        EXPECT_EQ(Compress(in, false) != Compress(in, true), twin);
        // The condition groups as (pointer size is 4 and twin), so a 32-bit build without a .q32
        // file compares with .qlz.
        const std::string native = sizeof(void*) == 4 && twin ? ".q32" : ".qlz";
        Bytes out(in.size() + kQlzBlockOverhead, 0);
        // The argument is evaluated before resize runs, so the codec still writes into the
        // full-size buffer.
        out.resize(QlzCompressBlock(in.data(), in.size(), out.data()));
        EXPECT_EQ(out, ToBytes(ReadFileText(base + native))) << "expected " << native;
    }
}

TEST(QuickLZBlock, HeaderFormFollowsInputLength)
{
    struct Case {
        size_t n;
        size_t header;
    };
    // The form changes between 215 and 216 bytes of input. The short header keeps each length in a
    // single byte; the long one uses four bytes for each.
    const Case cases[] = { { 1, 3 }, { 200, 3 }, { 215, 3 }, { 216, 9 }, { 217, 9 }, { 70000, 9 } };
    for (const Case& c : cases) {
        for (const Bytes& in : { TextBytes(c.n, 1), RandomBytes(c.n, 2) }) {
            SCOPED_TRACE(c.n);
            const Bytes block = Compress(in, false);
            ASSERT_GE(block.size(), 12u);
            EXPECT_EQ((block[0] & 0x02) != 0, c.header == 9);
            // The mask drops bit 0, set for compressed blocks, and bit 1, set for the long header.
            // What remains is 0x44 in every form: 0x45 is compressed and short, 0x46 stored and
            // long, 0x47 compressed and long.
            EXPECT_EQ(block[0] & 0xFC, 0x44);
            size_t total = 0;
            size_t n = 0;
            ASSERT_TRUE(QlzReadHeader(block.data(), block.size(), &total, &n));
            EXPECT_EQ(total, block.size());
            EXPECT_EQ(n, c.n);
            if (c.header == 3) {
                EXPECT_EQ(block[1], block.size());
                EXPECT_EQ(block[2], c.n);
            }
        }
    }
}

TEST(QuickLZBlock, TinyInputsArePaddedWithZeros)
{
    for (size_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const Bytes in = TextBytes(n, 3);
        // Filled with 0xAA so that padding the codec failed to write would show up as something
        // other than zero.
        Bytes out(n + kQlzBlockOverhead, 0xAA);
        const size_t len = QlzCompressBlock(in.data(), n, out.data(), false);
        ASSERT_EQ(len, 12u);
        // Flags 0x45, total length 12, the input length, then the control word 0x80000000 in
        // little-endian order. Its clear low bits announce literals, and its top bit only marks
        // the end of the word.
        const Bytes expectHead = { 0x45, 0x0C, static_cast<unsigned char>(n), 0, 0, 0, 0x80 };
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), expectHead);
        EXPECT_EQ(Bytes(out.begin() + 7, out.begin() + 7 + n), in);
        // For n = 1 the input ends at byte 7, so bytes 8 to 11 must be zero; for n = 4 only byte
        // 11 is left.
        for (size_t i = 7 + n; i < len; ++i)
            EXPECT_EQ(out[i], 0) << "byte " << i;
    }
}

TEST(QuickLZBlock, RejectsEmptyInput)
{
    unsigned char in = 'x';
    Bytes out(kQlzBlockOverhead, 0);
    // The pointer is valid and only the length is zero, so it is the length that causes the
    // refusal.
    EXPECT_EQ(QlzCompressBlock(&in, 0, out.data(), false), 0u);
}

TEST(QuickLZBlock, IncompressibleInputFallsBackToStoredBlock)
{
    const Bytes in = RandomBytes(5000, 4);
    const Bytes block = Compress(in, false);
    // A stored block is the nine-byte header followed by the input unchanged, here 5009 bytes. Bit
    // 0 of the flags is clear to say so.
    ASSERT_EQ(block.size(), 9 + in.size());
    EXPECT_EQ(block[0], 0x46);
    EXPECT_EQ(Bytes(block.begin() + 9, block.end()), in);
}

TEST(QuickLZBlock, RoundTripsManyShapesAndSizes)
{
    std::vector<size_t> sizes;
    // Every length up to 64 is tried, then values on both sides of the header change at 216 and of
    // the powers 4096 and 65536.
    for (size_t n = 1; n <= 64; ++n)
        sizes.push_back(n);
    for (size_t n : { 100, 215, 216, 217, 1000, 4095, 4096, 65537, 262144 })
        sizes.push_back(n);
    for (size_t n : sizes) {
        const Bytes shapes[] = { RandomBytes(n, unsigned(n)), TextBytes(n, unsigned(n)), Bytes(n, 0),
            PatternBytes(n, 2), PatternBytes(n, 3), PatternBytes(n, 7) };
        for (const Bytes& in : shapes) {
            for (bool width32 : { false, true }) {
                SCOPED_TRACE(testing::Message() << "n=" << n << " width32=" << width32);
                const Bytes block = Compress(in, width32);
                ASSERT_GE(block.size(), 12u);
                // Holds the codec to the bound that callers use to size their output buffers.
                ASSERT_LE(block.size(), n + kQlzBlockOverhead);
                Bytes out;
                ASSERT_EQ(Decode(block, n, &out), n);
                ASSERT_EQ(out, in);
            }
        }
    }
}

TEST(QuickLZBlock, RepetitiveInputShrinks)
{
    const Bytes zeros(262144, 0);
    // A match covers at most 255 bytes and takes three, so 262144 zeros need about 1029 matches.
    // With one four-byte control word for every 31 items that comes to roughly 3200 bytes, which
    // leaves the limit some slack.
    EXPECT_LT(Compress(zeros, false).size(), 4000u);
    const Bytes text = TextBytes(100000, 5);
    EXPECT_LT(Compress(text, false).size(), text.size() / 2);
}

// Four literals "abcd", then a match naming `slot` for `len` bytes; `n` claimed.
Bytes HandBlock(size_t n, unsigned slot, unsigned len)
{
    // The low four bits hold the length less 2, and the slot sits above them. Only lengths 3 to 17
    // fit, since a zero there means that a separate length byte follows.
    const unsigned w = (slot << 4) | (len - 2);
    // The control word is 0x80000010: bits 0 to 3 are clear for the four literals and bit 4 is set
    // for the match. The total of 13 is 3 header, 4 control, 4 literal and 2 match bytes.
    return { 0x45, 13, static_cast<unsigned char>(n), 0x10, 0, 0, 0x80, 'a', 'b', 'c', 'd',
        static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8) };
}

// Table slot of the three bytes "abc": low 12 bits of the 24-bit value XOR its high 12.
constexpr unsigned kSlotAbc = (0x636261 ^ (0x636261 >> 12)) & 0xFFF;

TEST(QuickLZBlock, DecodesMatchFromTableAndChecksIt)
{
    Bytes out;
    // The slot works out as 0x261 ^ 0x636 = 0x457 and leads to output position 0. Five bytes are
    // copied from there to position 4, so the last one read is the 'a' that the same match has
    // just written.
    ASSERT_EQ(Decode(HandBlock(9, kSlotAbc, 5), 9, &out), 9u);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcdabcda");

    struct Case {
        const char* what;
        Bytes block;
        size_t cap;
    };
    // Each case breaks one check. Slot 0x458 belongs to neither "abc" nor "bcd"; 4 + 5 = 9 bytes
    // exceed a claim of 8; a claim of 9 exceeds a capacity of 8; and a claim of 10 finds the body
    // used up after 9.
    const Case cases[] = {
        { "unfilled slot", HandBlock(9, kSlotAbc + 1, 5), 9 },
        { "match past claimed length", HandBlock(8, kSlotAbc, 5), 9 },
        { "claimed length above output capacity", HandBlock(9, kSlotAbc, 5), 8 },
        { "body ends before claimed length", HandBlock(10, kSlotAbc, 5), 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.block, c.cap), 0u);
    }
}

// Overwrites four bytes in little-endian order, as the long header stores its lengths. Bits above
// the low 32 are lost.
void PutU32(Bytes* b, size_t at, size_t v)
{
    for (int i = 0; i < 4; ++i)
        (*b)[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

TEST(QuickLZBlock, RejectsBadHeaders)
{
    const Bytes good = Compress(TextBytes(300, 6), false);
    // The cases below depend on a long header: flags at 0, total length at 1 and decoded length at
    // 5.
    ASSERT_EQ(good[0], 0x47);
    struct Case {
        const char* what;
        size_t at;
        size_t value;
    };
    // Compared with 0x47, the flag values set bit 3, set bit 4 and clear bit 6 in turn. The rest
    // keep the flags and damage one length field.
    const Case cases[] = {
        { "other compression level", 0, 0x4F },
        { "streaming buffer set", 0, 0x57 },
        { "bit 6 clear", 0, 0x07 },
        { "total shorter than header", 1, 8 },
        { "total beyond buffer", 1, good.size() + 1 },
        { "zero decoded length", 5, 0 },
        { "decoded length above capacity", 5, 301 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        if (c.at == 0)
            bad[0] = static_cast<unsigned char>(c.value);
        else
            PutU32(&bad, c.at, c.value);
        EXPECT_EQ(Decode(bad, 300), 0u);
    }
    // The undamaged block still decodes at the same capacity, so the refusals above come from the
    // changed field.
    EXPECT_EQ(Decode(good, 300), 300u);
}

// Mixes literals with matches, long runs, short periods and random bytes. The 100-byte text
// supplies the three-byte header and the larger samples the nine-byte one.
std::vector<Bytes> DamageSamples()
{
    return { Compress(TextBytes(4096, 7), false), Compress(Bytes(20000, 0), false),
        Compress(PatternBytes(3000, 3), true), Compress(RandomBytes(400, 8), false),
        Compress(TextBytes(100, 9), true) };
}

TEST(QuickLZBlock, TruncatedBlocksDecodeToZero)
{
    for (const Bytes& block : DamageSamples()) {
        size_t total = 0;
        size_t n = 0;
        ASSERT_TRUE(QlzReadHeader(block.data(), block.size(), &total, &n));
        const size_t header = (block[0] & 0x02) ? 9 : 3;
        for (size_t cut = 0; cut < block.size(); ++cut) {
            SCOPED_TRACE(cut);
            // Cut short with the header unchanged, then with the header made to agree.
            EXPECT_EQ(Decode(Bytes(block.begin(), block.begin() + cut), n), 0u);
            // Below this point the total length field is not fully there, so there is nothing to
            // patch.
            if (cut < header)
                continue;
            Bytes agreed(block.begin(), block.begin() + cut);
            if (header == 3)
                agreed[1] = static_cast<unsigned char>(cut);
            else
                PutU32(&agreed, 1, cut);
            EXPECT_EQ(Decode(agreed, n), 0u);
        }
    }
}

TEST(QuickLZBlock, FlippedBytesStayInsideBuffers)
{
    for (const Bytes& block : DamageSamples()) {
        size_t total = 0;
        size_t n = 0;
        ASSERT_TRUE(QlzReadHeader(block.data(), block.size(), &total, &n));
        for (size_t at = 0; at < block.size(); ++at) {
            // Tries the lowest bit, a middle bit, the top bit and all bits of each byte, header
            // included.
            for (unsigned char mask : { 0x01, 0x10, 0x80, 0xFF }) {
                SCOPED_TRACE(testing::Message() << "byte " << at << " mask " << int(mask));
                Bytes bad = block;
                bad[at] ^= mask;
                // A flip can only leave a block that decodes to its own claimed length.
                size_t badTotal = 0;
                size_t claimed = 0;
                const bool readable = QlzReadHeader(bad.data(), bad.size(), &badTotal, &claimed);
                const size_t got = Decode(bad, n);
                // The capacity is the original n, so a damaged header that claims more must give
                // 0, while a smaller claim may still decode.
                EXPECT_TRUE(got == 0 || (readable && got == claimed && got <= n)) << got;
            }
        }
    }
}

} // namespace

namespace {

// The block format decoded one item and one byte at a time, with the same
// checks: what the decoder's literal runs and match copies must reproduce.
size_t ReferenceDecode(const Bytes& block, size_t cap, Bytes* out)
{
    size_t total = 0;
    size_t n = 0;
    if (!QlzReadHeader(block.data(), block.size(), &total, &n) || n == 0 || n > cap)
        return 0;
    size_t src = (block[0] & 0x02) ? 9 : 3;
    out->assign(n, 0);
    if (!(block[0] & 0x01)) {
        // The sizes are unsigned, so this form of test needs src <= total. The reads below keep
        // that by checking what is left before they advance.
        if (total - src < n)
            return 0;
        std::copy(block.begin() + src, block.begin() + src + n, out->begin());
        return n;
    }
    Bytes& o = *out;
    // Entries hold a position plus one, so that zero can mean an unfilled slot.
    std::vector<uint32_t> table(4096, 0);
    // Reads three bytes from q, so a position can be hashed only once q + 2 has been written.
    auto hash = [&o](size_t q) {
        const uint32_t v = o[q] | o[q + 1] << 8 | static_cast<uint32_t>(o[q + 2]) << 16;
        return (v ^ (v >> 12)) & 0xFFF;
    };
    size_t d = 0;
    // The next output position to enter in the table. It trails d because the bytes after it may
    // not be known yet.
    size_t unhashed = 0;
    // Starting at 1 makes the first pass load a control word. The highest set bit of a word is its
    // end mark: flags are shifted out until only that bit is left, which gives 31 items for a word
    // with its top bit set.
    uint32_t ctrl = 1;
    while (d < n) {
        if (ctrl == 1) {
            if (total - src < 4)
                return 0;
            // The last byte is widened to unsigned before its shift so that it cannot run into the
            // sign bit of an int.
            ctrl = block[src] | block[src + 1] << 8 | block[src + 2] << 16
                | static_cast<uint32_t>(block[src + 3]) << 24;
            src += 4;
        }
        const bool isMatch = ctrl & 1;
        ctrl >>= 1;
        if (!isMatch) {
            if (src == total)
                return 0;
            o[d++] = block[src++];
            // Enters each position that now has three bytes. After the literals "abcd" these are 0
            // and 1.
            for (; unhashed + 3 <= d; ++unhashed)
                table[hash(unhashed)] = static_cast<uint32_t>(unhashed + 1);
            continue;
        }
        if (total - src < 2)
            return 0;
        const uint32_t w = block[src] | block[src + 1] << 8;
        src += 2;
        size_t len = (w & 0xF) + 2;
        // Low bits of 1 to 15 give lengths 3 to 17. Zero moves the length to a byte of its own,
        // used as it stands, which allows up to 255.
        if ((w & 0xF) == 0) {
            if (src == total)
                return 0;
            len = block[src++];
        }
        const uint32_t slot = table[w >> 4];
        // The source must be a filled slot that starts before the write position, and the copy
        // must not pass the claimed length.
        if (slot == 0 || slot - 1 >= d || len > n - d)
            return 0;
        const size_t at = d;
        // Going byte by byte lets a source that overlaps the target repeat itself: a distance of 1
        // turns one byte into a run.
        for (size_t i = 0; i < len; ++i)
            o[at + i] = o[slot - 1 + i];
        d += len;
        // Positions just before the match had to wait for its bytes. The match's own start is
        // entered too, but nothing inside it: with at = 4, len = 5 and unhashed = 2, positions 2,
        // 3 and 4 go in and the next candidate is 9.
        for (; unhashed <= at && unhashed + 3 <= d; ++unhashed)
            table[hash(unhashed)] = static_cast<uint32_t>(unhashed + 1);
        unhashed = std::max(unhashed, at + len);
    }
    return n;
}

// Bytes that give long literal runs, matches at every distance from 1 up
// (runs of one byte, short periods that overlap their copy, repeats far
// back) and matches ending right before the tail.
std::vector<Bytes> CopyShapes()
{
    std::vector<Bytes> shapes = { RandomBytes(5000, 11), Bytes(3000, 'z'), TextBytes(60000, 12) };
    // The periods lie around 4, 8 and 16 bytes, where a copy that moves several bytes at once
    // could read what it has not written yet.
    for (size_t period : { 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 64, 200 })
        shapes.push_back(PatternBytes(1000 + period, period));
    Bytes mixed;
    for (unsigned i = 0; i < 40; ++i) {
        // Alternates random, periodic and text parts so that literals and matches keep meeting.
        // The periodic parts have i % 3 == 1, which makes 1 + i % 9 come out as 2, 5 or 8.
        const Bytes part = i % 3 == 0 ? RandomBytes(37 + i, i)
            : i % 3 == 1              ? PatternBytes(50 + i, 1 + i % 9)
                                      : TextBytes(90 + i, i);
        mixed.insert(mixed.end(), part.begin(), part.end());
    }
    shapes.push_back(mixed);
    return shapes;
}

TEST(QuickLZBlock, FastPathsMatchOneByteAtATimeDecoding)
{
    for (const Bytes& shape : CopyShapes()) {
        for (bool width32 : { false, true }) {
            SCOPED_TRACE(testing::Message() << "size " << shape.size() << " width32 " << width32);
            const Bytes block = Compress(shape, width32);
            Bytes got;
            Bytes want;
            ASSERT_EQ(Decode(block, shape.size(), &got), shape.size());
            EXPECT_EQ(got, shape);
            // Damaged copies too: the same answer, and the same bytes when it decodes.
            std::mt19937 rng(static_cast<unsigned>(shape.size()));
            for (int round = 0; round < 200; ++round) {
                Bytes bad = block;
                const size_t header = (bad[0] & 0x02) ? 9 : 3;
                // Flips a single bit behind the header, so the claimed lengths stay intact and the
                // damage reaches the body checks.
                bad[header + rng() % (bad.size() - header)] ^= static_cast<unsigned char>(1u << (rng() % 8));
                const size_t wantLen = ReferenceDecode(bad, shape.size(), &want);
                ASSERT_EQ(Decode(bad, shape.size(), &got), wantLen) << "round " << round;
                // A refused block may leave part of its output in want, so the bytes are compared
                // only after a success.
                if (wantLen != 0) {
                    EXPECT_EQ(got, want) << "round " << round;
                }
            }
        }
    }
}

} // namespace
