/*
 * Tests Qo::Zlib and Qo::QuickLZ, each a Deflate and Inflate pair working on whole strings. The
 * inputs come from seeded generators, so a failure can be repeated. Inflate gives the caller no
 * error code: on cut or damaged data it returns what was decoded before the bad spot, and the
 * tests pin down how much that is. The zlib side is compared with the library itself and with
 * Python's module. QuickLZ output is a row of blocks, whose headers are read here to check the
 * chunking and to find where to plant damage.
 */
#include "LogCapture.h"
#include "ProgramRun.h"
#include "QoZip.h"
#include "QuickLzClaim.h"
#include "TempDir.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Bytes with no pattern to exploit, so the compressed form comes out about as long as the input or
// longer.
std::string RandomBytes(std::size_t size, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng() & 0xFF);
    return bytes;
}

// Words from a small vocabulary: compresses well, like script and config text.
std::string TextLike(std::size_t size, std::uint32_t seed)
{
    static const char* const kWords[] = { "local", "function", "end", "return", "self", "nil", "then", "if",
        "=", "(", ")", "\n", "    ", "Qo", "value", "1024" };
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < size) {
        text += kWords[rng() % (sizeof(kWords) / sizeof(kWords[0]))];
        text += ' ';
    }
    // The loop overshoots by up to a word, so the text is cut to the exact size, possibly inside a
    // word.
    text.resize(size);
    return text;
}

// The length is compared first, so a result longer than the whole is refused. An empty prefix
// counts as one.
bool IsPrefix(const std::string& prefix, const std::string& whole)
{
    return prefix.size() <= whole.size() && whole.compare(0, prefix.size(), prefix) == 0;
}

TEST(Zlib, EmptyStaysEmptyBothWays)
{
    EXPECT_EQ("", Qo::Zlib::Deflate(StringT()));
    EXPECT_EQ("", Qo::Zlib::Inflate(StringT()));
}

TEST(Zlib, RoundTripsAcrossWindowBoundaries)
{
    struct Case {
        const char* name;
        std::string data;
    };
    const Case cases[] = {
        { "1 byte", "x" },
        { "NUL bytes", std::string(3, '\0') },
        { "4095 random", RandomBytes(4095, 1) },
        { "4096 random", RandomBytes(4096, 2) },
        { "4097 random", RandomBytes(4097, 3) },
        { "4097 text", TextLike(4097, 4) },
        { "6 MB text", TextLike(6u << 20, 5) },
        { "3 MB random", RandomBytes(3u << 20, 6) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a logged message is blamed on the case that caused it.
        LogCapture log;
        const StringT packed = Qo::Zlib::Deflate(c.data);
        ASSERT_FALSE(packed.empty());
        EXPECT_EQ(c.data, Qo::Zlib::Inflate(packed));
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(Zlib, DeflateMatchesOneShotCompressAtTheDefaultLevel)
{
    // The same level, wrapper, window and memory settings give the same stream.
    for (const std::string& data : { TextLike(100000, 7), RandomBytes(9000, 8) }) {
        std::vector<unsigned char> expected(compressBound(data.size()));
        // Goes in as the capacity of the buffer and comes back as the length written, so only that
        // many bytes are compared.
        uLongf size = expected.size();
        ASSERT_EQ(Z_OK,
            compress2(expected.data(), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(),
                Z_DEFAULT_COMPRESSION));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected.data()), size), Qo::Zlib::Deflate(data));
    }
}

// Python's zlib on both sides: mode "c" compresses argv[2] into argv[3] at
// level argv[4], mode "d" decompresses.
const char* const kPythonZlib
    = "import sys, zlib\n"
      "data = open(sys.argv[2], 'rb').read()\n"
      "out = zlib.compress(data, int(sys.argv[4])) if sys.argv[1] == 'c' else zlib.decompress(data)\n"
      "open(sys.argv[3], 'wb').write(out)\n";

TEST(Zlib, InteroperatesWithPythonZlib)
{
    TempDir dir;
    const std::string in = dir / "in";
    const std::string out = dir / "out";
    for (const std::string& data :
        { std::string("a"), TextLike(4097, 9), RandomBytes(300000, 10), TextLike(2u << 20, 11) }) {
        SCOPED_TRACE(data.size());
        ASSERT_TRUE(WriteFileText(in, Qo::Zlib::Deflate(data)));
        // Checks our output with a foreign decoder; the inner loop then does the reverse with
        // streams of the fastest and the strongest level, which our Deflate does not produce by
        // itself.
        const ProgramRun inflate = RunProgram("python3", { "-c", kPythonZlib, "d", in, out });
        ASSERT_EQ(0, inflate.status) << inflate.err;
        EXPECT_EQ(data, ReadFileText(out));
        for (const char* level : { "1", "9" }) {
            SCOPED_TRACE(level);
            // The same file is used again, now holding the raw data in place of the packed form.
            ASSERT_TRUE(WriteFileText(in, data));
            const ProgramRun deflate = RunProgram("python3", { "-c", kPythonZlib, "c", in, out, level });
            ASSERT_EQ(0, deflate.status) << deflate.err;
            EXPECT_EQ(data, Qo::Zlib::Inflate(ReadFileText(out)));
        }
    }
}

TEST(Zlib, TruncatedStreamInflatesToAPrefix)
{
    const std::string data = TextLike(200000, 12);
    const StringT packed = Qo::Zlib::Deflate(data);
    // The first two cuts leave no more than the 2-byte zlib header, so an empty result is a valid
    // prefix there; the last lacks a single byte of the checksum.
    for (std::size_t cut :
        { std::size_t(1), std::size_t(2), std::size_t(100), packed.size() / 2, packed.size() - 1 }) {
        SCOPED_TRACE(cut);
        const StringT prefix = Qo::Zlib::Inflate(packed.substr(0, cut));
        EXPECT_TRUE(IsPrefix(prefix, data));
        // The bound is loose on purpose, since half of the packed bytes need not decode to exactly
        // half of the text. It still rules out an Inflate that gives up and returns nothing.
        if (cut >= packed.size() / 2) {
            EXPECT_GT(prefix.size(), data.size() / 4);
        }
    }
    // Only the checksum missing: every byte is already decoded.
    EXPECT_EQ(data, Qo::Zlib::Inflate(packed.substr(0, packed.size() - 4)));
}

TEST(Zlib, BytesAfterTheStreamAreIgnored)
{
    const std::string data = TextLike(10000, 13);
    // The 9000 extra bytes are random, so reading on past the end of the stream would add garbage
    // or an error.
    EXPECT_EQ(data, Qo::Zlib::Inflate(Qo::Zlib::Deflate(data) + RandomBytes(9000, 14)));
}

TEST(Zlib, RandomBytesInflateToNothing)
{
    // A zlib stream must open with a 2-byte header that passes a check, which random bytes seldom
    // do. The fixed seeds keep the outcome the same on every run.
    for (std::uint32_t seed = 100; seed < 120; ++seed) {
        SCOPED_TRACE(seed);
        EXPECT_EQ("", Qo::Zlib::Inflate(RandomBytes(10000, seed)));
    }
}

// The first half of data as a zlib stream ending on a byte boundary (full
// flush), followed by a block header of the reserved type.
std::string StreamWithBadBlockAfter(const std::string& half)
{
    z_stream strm {};
    EXPECT_EQ(Z_OK, deflateInit(&strm, Z_DEFAULT_COMPRESSION));
    // The extra 64 bytes leave room for the flush marker, so that a single deflate call can take
    // all the input.
    std::vector<unsigned char> out(compressBound(half.size()) + 64);
    strm.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(half.data()));
    strm.avail_in = half.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    // A full flush writes out everything taken in so far and ends on a byte boundary, so the next
    // byte appended is read as the start of a new block.
    EXPECT_EQ(Z_OK, deflate(&strm, Z_FULL_FLUSH));
    std::string stream(reinterpret_cast<const char*>(out.data()), out.size() - strm.avail_out);
    deflateEnd(&strm);
    // The low bits of 0x07 are 111: the first marks the last block and the other two give type 3,
    // which deflate reserves. The decoder has to fail here, after the complete first part.
    return stream + "\x07" + std::string(100, 'z');
}

TEST(Zlib, DamagedDataStopsWithWhatWasDecodedBefore)
{
    const std::string half = TextLike(50000, 15);
    EXPECT_EQ(half, Qo::Zlib::Inflate(StreamWithBadBlockAfter(half)));
}

TEST(Zlib, StreamNeedingADictionaryInflatesToNothing)
{
    z_stream strm {};
    ASSERT_EQ(Z_OK, deflateInit(&strm, Z_DEFAULT_COMPRESSION));
    const std::string dictionary = "local function end";
    // Has to come before the first deflate call. It makes the stream header announce a preset
    // dictionary, which the decoder must be given before it can yield any data.
    ASSERT_EQ(Z_OK,
        deflateSetDictionary(&strm, reinterpret_cast<const Bytef*>(dictionary.data()), dictionary.size()));
    std::string data = TextLike(5000, 16);
    std::vector<unsigned char> out(compressBound(data.size()) + 64);
    strm.next_in = reinterpret_cast<Bytef*>(&data[0]);
    strm.avail_in = data.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    // The buffer holds the worst case, so one call with Z_FINISH completes the stream; any other
    // result would mean the output is not whole.
    ASSERT_EQ(Z_STREAM_END, deflate(&strm, Z_FINISH));
    const std::string stream(reinterpret_cast<const char*>(out.data()), out.size() - strm.avail_out);
    deflateEnd(&strm);
    EXPECT_EQ("", Qo::Zlib::Inflate(stream));
}

// length counts the whole block with its header, which is why it can be used to step to the next
// block; decoded is the size after unpacking.
struct BlockHeader {
    bool compressed;
    bool longHeader;
    std::size_t length;
    std::size_t decoded;
};

// The header of the block at pos, read as the format lays it out.
BlockHeader HeaderAt(const std::string& packed, std::size_t pos)
{
    // Goes through unsigned char because a plain char of 0x80 or more may be negative and would
    // fill the upper bits. at() throws when a header reaches past the end, instead of reading
    // there.
    const auto byte
        = [&](std::size_t i) { return std::size_t(static_cast<unsigned char>(packed.at(pos + i))); };
    // Lowest byte first: 04 03 00 00 gives 0x0304 = 772.
    const auto u32
        = [&](std::size_t i) { return byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24; };
    BlockHeader h;
    h.compressed = byte(0) & 1;
    h.longHeader = byte(0) & 2;
    // Bit 1 of the first byte selects the layout. A short header is 3 bytes, with one byte for
    // each size; a long one is 9 bytes, with four for each, at offsets 1 and 5.
    h.length = h.longHeader ? u32(1) : byte(1);
    h.decoded = h.longHeader ? u32(5) : byte(2);
    return h;
}

std::vector<BlockHeader> Blocks(const std::string& packed)
{
    std::vector<BlockHeader> blocks;
    // The step uses the block just added. The input must be a whole, intact sequence, as Deflate
    // returns it, because a length of 0 would keep the loop in place.
    for (std::size_t pos = 0; pos < packed.size(); pos += blocks.back().length)
        blocks.push_back(HeaderAt(packed, pos));
    return blocks;
}

// The most input bytes one block holds, 256 KiB.
constexpr std::size_t kChunk = 262144;

TEST(QuickLZ, EmptyStaysEmptyBothWays)
{
    EXPECT_EQ("", Qo::QuickLZ::Deflate(StringT()));
    EXPECT_EQ("", Qo::QuickLZ::Inflate(StringT()));
}

TEST(QuickLZ, CutsTheInputIntoChunksOfOneBlockEach)
{
    struct Case {
        std::size_t size;
        std::vector<std::size_t> decoded;
    };
    // The sizes 215 and 216 lie on either side of the change from short to long headers. The last
    // case gives three full blocks and one of 4097 bytes.
    const Case cases[] = {
        { 1, { 1 } },
        { 200, { 200 } },
        { 215, { 215 } },
        { 216, { 216 } },
        { kChunk, { kChunk } },
        { kChunk + 1, { kChunk, 1 } },
        { 3 * kChunk + 4097, { kChunk, kChunk, kChunk, 4097 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string data = TextLike(c.size, static_cast<std::uint32_t>(c.size));
        const StringT packed = Qo::QuickLZ::Deflate(data);
        const std::vector<BlockHeader> blocks = Blocks(packed);
        ASSERT_EQ(c.decoded.size(), blocks.size());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(c.decoded[i], blocks[i].decoded);
            EXPECT_EQ(c.decoded[i] > 215, blocks[i].longHeader);
        }
        EXPECT_EQ(data, Qo::QuickLZ::Inflate(packed));
    }
    // One byte past a chunk is a block of its own, the smallest there is.
    const StringT packed = Qo::QuickLZ::Deflate(TextLike(kChunk + 1, 20));
    EXPECT_EQ(12u, Blocks(packed).back().length);
}

TEST(QuickLZ, RoundTripsLargeInputs)
{
    // These make 20, 12 and 2 full chunks, from well compressible text to random bytes to nothing
    // but zeros.
    for (const std::string& data :
        { TextLike(5u << 20, 21), RandomBytes(3u << 20, 22), std::string(kChunk * 2, '\0') }) {
        LogCapture log;
        EXPECT_EQ(data, Qo::QuickLZ::Inflate(Qo::QuickLZ::Deflate(data)));
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(QuickLZ, ConcatenatedSequencesInflateToTheConcatenation)
{
    // 300 bytes past a chunk, so the first sequence ends in a short block; Inflate must not take
    // that as the end of the data.
    const std::string a = TextLike(kChunk + 300, 23);
    const std::string b = RandomBytes(1000, 24);
    EXPECT_EQ(a + b, Qo::QuickLZ::Inflate(Qo::QuickLZ::Deflate(a) + Qo::QuickLZ::Deflate(b)));
}

TEST(QuickLZ, ShortTrailingBytesAreIgnored)
{
    const std::string data = TextLike(5000, 25);
    // Nine bytes are fewer than the 12 of the smallest block. 0x47 has both low bits set, so they
    // look like a complete long header, yet they must be dropped without harm to the result.
    EXPECT_EQ(data, Qo::QuickLZ::Inflate(Qo::QuickLZ::Deflate(data) + std::string(9, '\x47')));
}

TEST(QuickLZ, StopsBeforeABlockRunningPastTheEndAndLogsIt)
{
    const std::string data = TextLike(3 * kChunk, 26);
    const StringT packed = Qo::QuickLZ::Deflate(data);
    const std::size_t second = Blocks(packed)[0].length;
    // The first cut leaves the 9 header bytes of the second block and one byte of its body, the
    // other lacks just the final byte. In both the header claims more than is there.
    for (std::size_t cut : { second + 10, second + Blocks(packed)[1].length - 1 }) {
        SCOPED_TRACE(cut);
        LogCapture log;
        EXPECT_EQ(data.substr(0, kChunk), Qo::QuickLZ::Inflate(packed.substr(0, cut)));
        // The cut is reported only in the log; the caller just gets a shorter text.
        EXPECT_TRUE(log.Contains("*ASSERT(pos <= str.size()) in "));
        EXPECT_TRUE(log.Contains(" line of QoUtil/src/zip*"));
    }
}

TEST(QuickLZ, StopsAtTheFirstDamagedBlockWithWhatCameBefore)
{
    const std::string data = TextLike(3 * kChunk, 27);
    const StringT packed = Qo::QuickLZ::Deflate(data);
    // The length of the first block is also the offset of the second, where the damage goes. The
    // first chunk must survive and the intact third must not be reached.
    const std::size_t second = Blocks(packed)[0].length;
    struct Case {
        const char* name;
        std::size_t offset;
        std::string bytes;
    };
    // A long header has its length at 1 to 4 and its decoded size at 5 to 8. The size 262144 is 00
    // 00 04 00, so 0x7F at offset 7 makes it 0x7F0000 = 8323072, and at offset 8 it makes
    // 0x7F040000. The new lengths are 5, less than the 9 header bytes, and 32.
    const Case cases[] = {
        { "unknown flags", second, "\xFF" },
        { "decoded size beyond the body", second + 7, "\x7F" },
        { "decoded size no block can reach", second + 8, "\x7F" },
        { "block length shorter than its header", second + 1, std::string("\x05\0\0\0", 4) },
        { "body cut short inside the block", second + 1, std::string("\x20\0\0\0", 4) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = packed;
        damaged.replace(c.offset, c.bytes.size(), c.bytes);
        EXPECT_EQ(data.substr(0, kChunk), Qo::QuickLZ::Inflate(damaged));
    }
}

// Claims of 2 GiB and more, within what the block-to-data ratio allows: a
// 32-bit build cannot hold them in a string, and adding them to what is
// already decoded wraps its size_t to a shorter result.
TEST(QuickLZ, StopsBeforeAClaimNoStringCanHold)
{
    if (sizeof(std::size_t) > 4)
        GTEST_SKIP()
            << "a 32-bit header claims less than a 64-bit string holds; the claim would be allocated";
    const std::string first = TextLike(1000, 28);
    const StringT packed = Qo::QuickLZ::Deflate(first);
    struct Case {
        const char* name;
        std::uint32_t decoded;
    };
    // After the 1000 bytes already decoded, 0xFFFFFF00 more add up to 744 in a 32-bit size_t, less
    // than before, so a check on the sum alone would let it through.
    const Case cases[] = {
        { "longer than a string", 0x80000000u },
        { "wraps the decoded length", 0xFFFFFF00u },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first argument is just over 1/256 of the claimed size: for 0x80000000 it is 8388609.
        const std::string claim = QuickLzBlockClaiming(c.decoded / 256 + 1, c.decoded);
        EXPECT_EQ(first, Qo::QuickLZ::Inflate(packed + claim));
        // The claim on its own must fail as well, without any earlier data for the sum to wrap
        // with.
        EXPECT_EQ("", Qo::QuickLZ::Inflate(claim));
    }
}

// Blocks written by the original QuickLZ: ours must decode those of both
// widths, and write what the original's build of this pointer width wrote
// (.q32 where the 32-bit one differs from .qlz).
TEST(QuickLZ, MatchesBlocksOfTheOriginalCodec)
{
    const char* source = std::getenv("QO_SOURCE_DIR");
    const std::string folder = std::string(source ? source : ".") + "/../shared/vectors/quicklz/";
    if (!std::filesystem::is_directory(folder)) {
        // As with other shared vectors, their absence fails the test on a CI machine and skips it
        // elsewhere.
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "vectors missing: " << folder;
        GTEST_SKIP() << "vectors missing: " << folder;
    }
    for (const char* name :
        { "text1", "text9", "text100", "text216", "text4096", "random215", "random216", "zeros262144" }) {
        SCOPED_TRACE(name);
        const std::string in = ReadFileText(folder + name + ".in");
        const std::string block = ReadFileText(folder + name + ".qlz");
        const std::string twin = folder + name + ".q32";
        // Where no .q32 file exists, both widths wrote the same block and the .qlz one stands for
        // both.
        const std::string block32 = std::filesystem::exists(twin) ? ReadFileText(twin) : block;
        // An empty input or block must not get through, because empty inflates to empty and the
        // comparisons would then pass without testing the codec.
        ASSERT_FALSE(in.empty());
        ASSERT_FALSE(block.empty());
        ASSERT_FALSE(block32.empty());
        EXPECT_EQ(in, Qo::QuickLZ::Inflate(block));
        EXPECT_EQ(in, Qo::QuickLZ::Inflate(block32));
        // Decoding is checked for both widths on any build, but the bytes written are compared
        // only with those for the pointer width of this build.
        EXPECT_EQ(sizeof(void*) == 4 ? block32 : block, Qo::QuickLZ::Deflate(in));
    }
}

} // namespace
