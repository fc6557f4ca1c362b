// qocodec through the real binary: round trips, digests, vectors from other
// implementations, and its refusals.

#include "QoPackFixture.h"
#include "QuickLzClaim.h"
#include "TempDir.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Several QuickLZ chunks' worth of mixed data: random bytes (NUL, CR and LF
// included) and repetitive text that compresses.
std::string MixedData()
{
    // The fixed seed makes the data the same on every run and platform, because the C++ standard
    // specifies this generator's sequence, so a failing round trip can be repeated.
    std::mt19937 random(7);
    std::string data;
    for (int i = 0; i < 300000; ++i)
        data += static_cast<char>(random() & 0xFF);
    // The NUL inside the literal is why its length, 31, is passed: without it the string would
    // stop after the line end. The 400000 bytes still to fill take 12904 copies, so the data ends
    // at 700024 bytes, not at exactly 700000.
    while (data.size() < 700000)
        data += std::string("frame 0042 sprite\r\n\0 hero idle ", 31);
    return data;
}

// The result ends in a slash, so callers append a file or folder name directly. Without
// QO_SOURCE_DIR the path is taken from the current directory.
std::string VectorDir()
{
    const char* source = std::getenv("QO_SOURCE_DIR");
    return std::string(source ? source : ".") + "/../shared/vectors/";
}

// One file, the README, stands for the whole folder: if it opens, the vectors count as present,
// and a single absent vector then shows up as a failure in the test that reads it.
bool VectorsMissing()
{
    return !std::ifstream(VectorDir() + "README.md").good();
}

bool InCi()
{
    // Just the exact text "true" counts; "1" or "TRUE" is treated as a run outside CI.
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in:
// from a helper they would leave the helper and the test would go on. Absent vectors fail the test
// in CI, where a skip could go unnoticed, and skip it elsewhere. The returns carry no value, so
// use it only in void functions.
#define SKIP_WITHOUT_VECTORS()                                                                               \
    do {                                                                                                     \
        if (VectorsMissing()) {                                                                              \
            if (InCi())                                                                                      \
                FAIL() << "vectors absent: " << VectorDir();                                                 \
            GTEST_SKIP() << "vectors absent: " << VectorDir();                                               \
        }                                                                                                    \
    } while (0)

std::string FromHex(const std::string& hex)
{
    std::string out;
    // Two digits make one byte: "61ff" gives 0x61 and 0xFF. Comparing i + 1 with the size keeps an
    // empty string from wrapping below zero, and leaves out a last digit that has no partner. A
    // pair that does not start with a number makes stoi throw.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// GoogleTest builds a new fixture object for each test, so each test has its own folder and key
// file and can reuse names such as "input" without meeting another test's files.
class QoCodec : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WriteFileText(m_dir / "key", "0123456789abcdef")); }

    // Writes `data` to a file named `name` in the test folder; returns its path.
    std::string Put(const std::string& name, const std::string& data)
    {
        // An EXPECT and not an ASSERT, since an ASSERT returns without a value and this function
        // must return the path. Tests put the same name several times and rely on the later data
        // replacing the earlier.
        EXPECT_TRUE(WriteFileText(m_dir / name, data));
        return m_dir / name;
    }

    TempDir m_dir;
};

// The argument lists leave out the input: the test appends the file's path to `encode` and feeds
// `decode` through standard input.
struct RoundTrip {
    const char* name;
    std::vector<std::string> encode;
    std::vector<std::string> decode;
};

TEST_F(QoCodec, EveryCodecRoundTripsThroughFileAndStdin)
{
    const std::string key = m_dir / "key";
    // Decoding takes no width option, so the blocks of both widths must be readable by the same
    // command. The xxtea row also covers both spellings of the key option, with the file as a
    // separate word and after an equals sign.
    const std::vector<RoundTrip> trips = {
        { "zlib", { "zlib", "-c" }, { "zlib", "-d" } },
        { "quicklz", { "quicklz", "-c" }, { "quicklz", "-d" } },
        { "quicklz 32-bit", { "quicklz", "-c", "--32" }, { "quicklz", "-d" } },
        { "quicklz 64-bit", { "quicklz", "-c", "--64" }, { "quicklz", "-d" } },
        { "xxtea", { "xxtea", "-e", "--key-file", key }, { "xxtea", "-d", "--key-file=" + key } },
    };
    // The sizes are the edges: several chunks, a single byte, and nothing at all.
    for (const std::string& data : { MixedData(), std::string("x"), std::string() }) {
        const std::string input = Put("input", data);
        for (const RoundTrip& trip : trips) {
            SCOPED_TRACE(std::string(trip.name) + ", " + std::to_string(data.size()) + " bytes");
            std::vector<std::string> encode = trip.encode;
            encode.push_back(input);
            const ProgramRun encoded = RunQoCodec(encode);
            ASSERT_EQ(encoded.status, 0) << encoded.err;
            EXPECT_EQ(encoded.err, "");
            // Empty input must encode to empty output, without even a header, and other input must
            // never encode to nothing.
            EXPECT_EQ(encoded.out.empty(), data.empty());
            // The encoded form must differ from the data. For empty data both are empty, so "-"
            // stands in as a value that the output cannot equal.
            EXPECT_NE(encoded.out, data.empty() ? "-" : data);

            const ProgramRun decoded = RunQoCodec(trip.decode, Put("encoded", encoded.out));
            ASSERT_EQ(decoded.status, 0) << decoded.err;
            EXPECT_EQ(decoded.err, "");
            // Compared inside EXPECT_TRUE so that a failure prints a size and not 700 kB of binary
            // data.
            EXPECT_TRUE(decoded.out == data) << "decoded " << decoded.out.size() << " bytes";
        }
    }
}

TEST_F(QoCodec, DigestsMatchKnownValues)
{
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string line;
    };
    // The bphash of "abc" can be followed by hand, shifting left by 7 and XORing in the next byte:
    // 0x61, then 0x3080 ^ 0x62 = 0x30E2, then 0x187100 ^ 0x63 = 0x187163.
    const std::vector<Case> cases = {
        { { "md5" }, "abc", "900150983cd24fb0d6963f7d28e17f72\n" },
        { { "md5" }, "", "d41d8cd98f00b204e9800998ecf8427e\n" },
        // Longer than one read chunk, so the digest spans several updates.
        { { "md5" }, std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21\n" },
        { { "bphash" }, "abc", "0x00187163\n" },
        { { "bphash" }, "", "0x00000000\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " of " + std::to_string(c.input.size()) + " bytes");
        const std::string file = Put("input", c.input);
        std::vector<std::string> withFile = c.args;
        withFile.push_back(file);
        // Standard input and a named file must give the same line, and neither the file's name nor
        // its source may show in it.
        for (const ProgramRun& run : { RunQoCodec(c.args, file), RunQoCodec(withFile) }) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, c.line);
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST_F(QoCodec, BpHashSignExtendsHighBytes)
{
    // (0x80 sign-extended) << 7 ^ (0xFF sign-extended): all high bits set.
    const ProgramRun run = RunQoCodec({ "bphash", Put("input", "\x80\xFF") });
    EXPECT_EQ(run.status, 0) << run.err;
    // In 32 bits, 0x80 becomes 0xFFFFFF80, and shifted left by 7 it is 0xFFFFC000; XOR with
    // 0xFFFFFFFF leaves 0x00003FFF. With unsigned bytes the result would be 0x000040FF, so the
    // value tells the two readings apart.
    EXPECT_EQ(run.out, "0x00003FFF\n");
}

// The vectors that differ by width: the original's 64-bit build wrote .qlz,
// its 32-bit build .q32. Without an option the tool writes its own build's.
TEST_F(QoCodec, QuickLzWritesTheOriginalBlocksOfEachWidth)
{
    SKIP_WITHOUT_VECTORS();
    const std::string dir = VectorDir() + "quicklz/";
    struct Case {
        std::vector<std::string> options;
        const char* vector;
    };
    // The case without an option picks its vector by the pointer size of this test program, which
    // therefore has to be built at the same width as the tool.
    const Case cases[]
        = { { {}, sizeof(void*) == 4 ? ".q32" : ".qlz" }, { { "--32" }, ".q32" }, { { "--64" }, ".qlz" } };
    for (const char* name : { "text100", "text216", "text4096" }) {
        const std::string in = ReadFileText(dir + name + ".in");
        // Empty text encodes to empty output, so a comparison made with it would prove nothing
        // about the blocks.
        ASSERT_FALSE(in.empty()) << name;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + (c.options.empty() ? "" : " " + c.options[0]));
            std::vector<std::string> args = { "quicklz", "-c" };
            args.insert(args.end(), c.options.begin(), c.options.end());
            args.push_back(dir + name + ".in");
            const ProgramRun encoded = RunQoCodec(args);
            ASSERT_EQ(encoded.status, 0) << encoded.err;
            EXPECT_TRUE(encoded.out == ReadFileText(dir + name + c.vector)) << "expected " << c.vector;
        }
        // Either build must read the blocks of both widths without being told which one it has.
        for (const char* vector : { ".q32", ".qlz" }) {
            SCOPED_TRACE(std::string(name) + vector);
            const ProgramRun decoded = RunQoCodec({ "quicklz", "-d", dir + name + vector });
            EXPECT_EQ(decoded.status, 0) << decoded.err;
            EXPECT_TRUE(decoded.out == in);
        }
    }
}

TEST_F(QoCodec, XxteaMatchesAnIndependentImplementation)
{
    SKIP_WITHOUT_VECTORS();
    std::ifstream table(VectorDir() + "xxtea.tsv");
    std::string line;
    // The first line is the column header; it is read and left unused.
    ASSERT_TRUE(std::getline(table, line));
    int rows = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string key;
        std::string plain;
        std::string cipher;
        // The columns are key, plain text and cipher text in hex, separated by tabs. A row with
        // fewer columns stops the test here, before half a row is used as a vector.
        ASSERT_TRUE(std::getline(fields, key, '\t') && std::getline(fields, plain, '\t')
            && std::getline(fields, cipher, '\t'))
            << line;
        SCOPED_TRACE(line);
        const std::string keyFile = Put("vector.key", FromHex(key));
        const ProgramRun encrypted
            = RunQoCodec({ "xxtea", "-e", "--key-file", keyFile, Put("plain", FromHex(plain)) });
        EXPECT_EQ(encrypted.status, 0) << encrypted.err;
        EXPECT_TRUE(encrypted.out == FromHex(cipher));
        // Decrypts the table's cipher text, not the output of the run above, so an error made
        // alike in both directions cannot cancel itself out.
        const ProgramRun decrypted
            = RunQoCodec({ "xxtea", "-d", "--key-file", keyFile }, Put("cipher", FromHex(cipher)));
        EXPECT_EQ(decrypted.status, 0) << decrypted.err;
        EXPECT_TRUE(decrypted.out == FromHex(plain));
        ++rows;
    }
    // A table holding just its header would otherwise pass without a single check.
    EXPECT_GT(rows, 0);
}

TEST_F(QoCodec, KeyIsNeverTakenFromTheCommandLine)
{
    const std::string input = Put("input", "data");
    // The last case also names a valid key file: a key on the command line is refused even when it
    // is not needed.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "xxtea", "-e", "--key", "hunter2-secret", input },
             { "xxtea", "-e", "--key=hunter2-secret", input },
             { "xxtea", "-d", "-k", "hunter2-secret", "--key-file", m_dir / "key", input },
         }) {
        SCOPED_TRACE(args[2]);
        const ProgramRun run = RunQoCodec(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(
            run.err.find("qocodec: xxtea: a key is never taken from the command line"), std::string::npos)
            << run.err;
        // The refusal must not repeat the value, since error output often ends up in logs.
        EXPECT_EQ(run.err.find("hunter2"), std::string::npos) << run.err;
    }
}

TEST_F(QoCodec, KeyFileProblemsFail)
{
    const std::string input = Put("input", "data");
    const std::string missing = m_dir / "no-such-key";
    // The input file exists, so the key file is the one thing that can fail. Such failures exit
    // with 1, while wrong arguments exit with 2.
    const ProgramRun absent = RunQoCodec({ "xxtea", "-e", "--key-file", missing, input });
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.out, "");
    EXPECT_EQ(absent.err, "qocodec: xxtea: cannot open " + missing + ": No such file or directory\n");

    const ProgramRun empty = RunQoCodec({ "xxtea", "-e", "--key-file", Put("empty.key", ""), input });
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "qocodec: xxtea: key file " + (m_dir / "empty.key") + " is empty\n");
}

TEST_F(QoCodec, DamagedInputFailsWithoutOutput)
{
    const std::string data = MixedData();
    const std::string input = Put("input", data);
    const std::string zlib = RunQoCodec({ "zlib", "-c", input }).out;
    const std::string quicklz = RunQoCodec({ "quicklz", "-c", input }).out;
    const std::string sealed = RunQoCodec({ "xxtea", "-e", "--key-file", m_dir / "key", input }).out;
    // Must come before the cuts below: on an empty string size() - 1 wraps round, substr would
    // then return the whole string, and there would be no middle byte to flip.
    ASSERT_FALSE(zlib.empty() || quicklz.empty() || sealed.empty());
    std::string flipped = zlib;
    // The middle byte lies far from both the stream's header and its closing checksum, so the
    // damage is in the compressed data itself.
    flipped[flipped.size() / 2] ^= 0x55;

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string error;
    };
    const std::string notZlib
        = "qocodec: zlib: the input is not a whole zlib stream (damaged or cut short)\n";
    const std::string notBlocks = "qocodec: quicklz: the input is not a sequence of whole QuickLZ blocks\n";
    // A byte after the last QuickLZ block is damage, whereas zlib's decoder only warns about bytes
    // after its stream. The xxtea cut removes four bytes, one whole 32-bit word of the cipher, so
    // the length stays a multiple of four and cannot by itself give the damage away.
    const std::vector<Case> cases = {
        { "zlib cut short", { "zlib", "-d" }, zlib.substr(0, zlib.size() - 1), notZlib },
        { "zlib flipped", { "zlib", "-d" }, flipped, notZlib },
        { "not zlib", { "zlib", "-d" }, data, notZlib },
        { "quicklz cut short", { "quicklz", "-d" }, quicklz.substr(0, quicklz.size() - 1), notBlocks },
        { "quicklz extra byte", { "quicklz", "-d" }, quicklz + "x", notBlocks },
        { "xxtea wrong key", { "xxtea", "-d", "--key-file", Put("other.key", "another key") }, sealed,
            "qocodec: xxtea: wrong key or damaged input\n" },
        { "xxtea cut short", { "xxtea", "-d", "--key-file", m_dir / "key" },
            sealed.substr(0, sealed.size() - 4), "qocodec: xxtea: wrong key or damaged input\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunQoCodec(c.args, Put("damaged", c.input));
        EXPECT_EQ(run.status, 1);
        // Some of these inputs are intact up to their last byte, so an empty output shows that
        // nothing is written until the whole input has been accepted.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.error);
    }
}

// Two claims of 2 GiB after a good block promise 2^32 bytes more than it
// holds: a sum kept in a 32-bit size_t comes back to the good block's length.
TEST_F(QoCodec, QuickLzClaimsBeyond32BitsAreDamage)
{
    if (sizeof(size_t) > 4)
        GTEST_SKIP() << "a 64-bit build would allocate the first 2 GiB claim before refusing it";
    const std::string good = RunQoCodec({ "quicklz", "-c", Put("input", std::string(1000, 'q')) }).out;
    ASSERT_FALSE(good.empty());
    // Each claim is 0x80000000 bytes, so two add 2^32: 1000 + 2^32 kept in 32 bits is 1000 again,
    // which a check of the total would accept.
    const std::string claim = QuickLzBlockClaiming(0x800001, 0x80000000u);
    const ProgramRun run = RunQoCodec({ "quicklz", "-d", Put("damaged", good + claim + claim) });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Not the message for input that fails to split into whole blocks: the claims get past that
    // step and are refused as blocks.
    EXPECT_EQ(run.err, "qocodec: quicklz: a block is damaged\n");
}

TEST_F(QoCodec, BytesAfterAZlibStreamAreIgnoredWithAWarning)
{
    const std::string zlib = RunQoCodec({ "zlib", "-c", Put("input", "payload") }).out;
    const ProgramRun run = RunQoCodec({ "zlib", "-d", Put("padded", zlib + "tail") });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "payload");
    // The four bytes are "tail". The payload is still written and the status stays 0, so the
    // warning is the only sign of them.
    EXPECT_EQ(run.err, "qocodec: zlib: ignoring 4 bytes after the end of the stream\n");
}

TEST_F(QoCodec, MissingInputFileFails)
{
    const std::string missing = m_dir / "absent";
    const ProgramRun run = RunQoCodec({ "md5", missing });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "qocodec: md5: cannot open " + missing + ": No such file or directory\n");
}

TEST_F(QoCodec, BadArgumentsAreUsageErrors)
{
    const std::string file = Put("input", "data");
    const std::string key = m_dir / "key";
    // Each case pairs the arguments with the first line expected on standard error. A width is a
    // choice for compressing alone, so -d refuses it, and a repeated option gets the same message
    // as an unknown one.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        { {}, "qocodec: no command given\n" },
        { { "gzip", "-c" }, "qocodec: unknown command gzip\n" },
        { { "zlib", file }, "qocodec: zlib: expected -c|-d [FILE]\n" },
        { { "zlib", "-c", "-d" }, "qocodec: zlib: choose one of -c and -d\n" },
        { { "zlib", "-c", file, file }, "qocodec: zlib: expected at most one FILE\n" },
        { { "quicklz", "-d", "--32" }, "qocodec: quicklz: expected -c [--32|--64] [FILE] or -d [FILE]\n" },
        { { "quicklz", "-d", "--64" }, "qocodec: quicklz: expected -c [--32|--64] [FILE] or -d [FILE]\n" },
        { { "quicklz", "-c", "--32", "--64" }, "qocodec: quicklz: choose one of --32 and --64\n" },
        { { "zlib", "-c", "--64" }, "qocodec: zlib: expected -c|-d [FILE]\n" },
        { { "md5", "-c" }, "qocodec: md5: expected [FILE]\n" },
        { { "bphash", "--fast" }, "qocodec: bphash: unknown or repeated option --fast\n" },
        { { "xxtea", "-e", file }, "qocodec: xxtea: expected -e|-d --key-file KEY [FILE]\n" },
        { { "xxtea", "-c", "--key-file", key }, "qocodec: xxtea: expected -e|-d --key-file KEY [FILE]\n" },
        { { "xxtea", "-e", "--key-file" }, "qocodec: xxtea: --key-file needs a file name\n" },
        { { "xxtea", "-e", "--key-file", key, "--key-file", key },
            "qocodec: xxtea: unknown or repeated option --key-file\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        const ProgramRun run = RunQoCodec(c.first);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // Takes the first line with its line end. If there is none, npos + 1 wraps to 0 and the
        // comparison is with an empty string, which fails cleanly.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.second);
        EXPECT_NE(run.err.find("usage: qocodec"), std::string::npos);
    }
}

TEST_F(QoCodec, HelpGoesToStdout)
{
    for (const std::vector<std::string>& args :
        std::vector<std::vector<std::string>> { { "--help" }, { "help" }, { "xxtea", "-h" } }) {
        const ProgramRun run = RunQoCodec(args);
        EXPECT_EQ(run.status, 0);
        // rfind with position 0 can match only at the start, so this checks that the output begins
        // with the usage text.
        EXPECT_EQ(run.out.rfind("usage: qocodec COMMAND", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(QoCodec, DashNamesStandardInputAndDoubleDashEndsOptions)
{
    const ProgramRun dash = RunQoCodec({ "md5", "-" }, Put("input", "abc"));
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, "900150983cd24fb0d6963f7d28e17f72\n");
    // After the double dash "--help" is a file name: the run must fail to open it, with status 1,
    // and not print the help with status 0.
    const ProgramRun named = RunQoCodec({ "bphash", "--", "--help" });
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.out, "");
    EXPECT_EQ(named.err, "qocodec: bphash: cannot open --help: No such file or directory\n");
}

} // namespace
