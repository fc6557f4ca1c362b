// qopack verify (and cat) on clean and on damaged packages built byte by byte.

#include "QoPackFixture.h"
#include "TempDir.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Builds package files in memory, runs the real qopack on them and compares exit status, stdout
// and stderr. RawEntry is one 16-byte index entry as the tests want it written, true or false;
// Package serialises a header, data and entries through PutWord. CleanPackage gives the sound
// 64-byte file that most damage cases copy and then alter by a word or a byte. The QoPackVerify
// fixture stores the bytes on disk, so each test goes from bytes to file to program run to
// expected text.
struct RawEntry {
    uint32_t id;
    uint32_t offset;
    uint32_t size;
    uint32_t crc;
};

// Writes the value little-endian at a byte position, so 0x11223344 is stored as 44 33 22 11.
// Inside the string it overwrites in place, which is how the damage cases patch single fields.
void PutWord(std::string& bytes, size_t at, uint32_t value)
{
    // Growing with zero bytes lets Package write index entries past the end of the data without
    // sizing the string first.
    if (bytes.size() < at + 4)
        bytes.resize(at + 4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Runs zlib's CRC-32 over a range counted from the start of the file, not of the data. There is no
// bounds check, so offset + size must stay within the string.
uint32_t Crc(const std::string& bytes, uint32_t offset, uint32_t size)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()) + offset, static_cast<uInt>(size)));
}

// Formats a checksum the way verify's message prints it: 0x and eight uppercase digits. That is 10
// characters and a NUL, which fits the 16-byte buffer.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

// A package: header words, then `data` at offset 12, then the index at
// `indexOffset` (the file grows to hold it).
std::string Package(const char* magic, int32_t count, uint32_t indexOffset, const std::string& data,
    const std::vector<RawEntry>& entries)
{
    // Takes exactly four bytes of the magic and reserves eight zero bytes for the two words
    // patched in next.
    std::string bytes = std::string(magic, 4) + std::string(8, '\0') + data;
    // The count is written as given and not compared with entries.size(), so a header can claim
    // entries that are not there. A count of -1 is stored as FF FF FF FF.
    PutWord(bytes, 4, static_cast<uint32_t>(count));
    PutWord(bytes, 8, indexOffset);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entries are 16 bytes apart: with the index at 32, entry 1 starts at 48, its offset field
        // at 52, its size at 56 and its checksum at 60.
        const size_t at = indexOffset + 16 * i;
        PutWord(bytes, at, entries[i].id);
        PutWord(bytes, at + 4, entries[i].offset);
        PutWord(bytes, at + 8, entries[i].size);
        PutWord(bytes, at + 12, entries[i].crc);
    }
    return bytes;
}

const std::string kData = "0123456789abcdefghij"; // 20 bytes at 12..31; index at 32

// A clean two-file package: "0123456789" and "abcdefghij".
std::string CleanPackage()
{
    // Twelve filler bytes stand in for the header, so Crc can use the same file offsets as the
    // entries. Their content does not matter because both ranges start at 12 or later.
    const std::string withData = std::string(12, '\0') + kData;
    return Package("QPK1", 2, 32, kData,
        { { 0x11111111, 12, 10, Crc(withData, 12, 10) }, { 0x22222222, 22, 10, Crc(withData, 22, 10) } });
}

// One damaged file with the output it must cause. The name appears in failure messages to tell the
// cases apart.
struct Damage {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines; // every problem line verify must print, in order
};

std::vector<Damage> DamagedPackages()
{
    // The altered cases start from a fresh copy of this package, so one case's damage cannot add
    // lines to another's.
    const std::string clean = CleanPackage();
    std::vector<Damage> cases;
    cases.push_back(
        { "header short", "QPK1\x01", { "header: the file is 5 bytes, shorter than the 12-byte header" } });
    cases.push_back({ "empty file", "", { "header: the file is 0 bytes, shorter than the 12-byte header" } });
    // The file is exactly 12 bytes, long enough for a header, so the count is the sole thing to
    // report.
    cases.push_back(
        { "negative count", Package("QPK1", -1, 12, "", {}), { "header: entry count -1 is negative" } });
    // The index needs 32 + 2 * 16 = 64 bytes, and cutting five leaves 59.
    cases.push_back({ "truncated index", clean.substr(0, clean.size() - 5),
        { "index: 2 entries at offset 32 end at 64, past the end of the file (59 bytes)" } });
    std::string hugeCount = clean;
    // 2147483647 * 16 + 32 = 34359738384, so the expected end can be printed only if the sum is
    // made in more than 32 bits.
    PutWord(hugeCount, 4, 0x7FFFFFFF);
    cases.push_back({ "count beyond the file", hugeCount,
        { "index: 2147483647 entries at offset 32 end at 34359738384, past the end of the file (64 "
          "bytes)" } });
    std::string farIndex = clean;
    // 4294967280 + 32 = 4294967312. In 32 bits the sum would wrap to 16 and seem to lie inside the
    // file.
    PutWord(farIndex, 8, 0xFFFFFFF0);
    cases.push_back({ "index offset near 4 GiB", farIndex,
        { "index: 2 entries at offset 4294967280 end at 4294967312, past the end of the file (64 bytes)" } });
    std::string pastEnd = clean;
    // The range 60-69 both leaves the file and crosses the index at 32-63, hence two lines for one
    // entry. No checksum line is expected, as the data cannot be read in full.
    PutWord(pastEnd, 32 + 16 + 4, 60); // second entry's data at 60..69 in a 64-byte file
    cases.push_back({ "entry past end", pastEnd,
        { "entry 1 (id 0x22222222): data at 60, 10 bytes, ends at 70, past the end of the file (64 bytes)",
            "entry 1 (id 0x22222222): bytes 60-69 overlap the index (bytes 32-63)" } });
    std::string wrapping = clean;
    // The true end is 4294967305; a wrapped sum would be 9 and pass a plain comparison with the
    // file size.
    PutWord(wrapping, 32 + 4, 0xFFFFFFFF); // offset + size wraps in 32 bits
    cases.push_back({ "entry offset wraps", wrapping,
        { "entry 0 (id 0x11111111): data at 4294967295, 10 bytes, ends at 4294967305, past the end of "
          "the file (64 bytes)" } });
    std::string overlap = clean;
    PutWord(overlap, 32 + 16 + 4, 17); // second entry now at 17..26, inside the first (12..21)
    // The checksum is renewed for the moved range; otherwise a mismatch line would join the
    // overlap line.
    PutWord(overlap, 32 + 16 + 12, Crc(overlap, 17, 10));
    cases.push_back({ "overlap", overlap,
        { "entry 1 (id 0x22222222): bytes 17-26 overlap entry 0 (id 0x11111111) (bytes 12-21)" } });
    std::string intoHeader = clean;
    PutWord(intoHeader, 32 + 4, 8);
    // Bytes 8-17 take in the header's index offset word, so the checksum is computed over the
    // finished header.
    PutWord(intoHeader, 32 + 12, Crc(intoHeader, 8, 10));
    cases.push_back({ "entry over the header", intoHeader,
        { "entry 0 (id 0x11111111): bytes 8-17 overlap the header (bytes 0-11)" } });
    std::string duplicate = clean;
    // Only the id word changes. Offset, size and checksum stay right, so nothing but the duplicate
    // is reported.
    PutWord(duplicate, 32 + 16, 0x11111111);
    cases.push_back({ "duplicate id", duplicate,
        { "entry 1 (id 0x11111111): same id as entry 0; the later one is used" } });
    std::string flipped = clean;
    // Byte 25 is the 'd' of the second file (22 + 3), which becomes 'D'. The first file's range
    // ends at 21 and keeps its checksum.
    flipped[25] ^= 0x20;
    cases.push_back({ "data changed", flipped,
        { "entry 1 (id 0x22222222): checksum " + Hex(Crc(clean, 22, 10)) + " does not match its data ("
            + Hex(Crc(flipped, 22, 10)) + ")" } });
    std::string foreign = clean;
    // The explicit length of 4 keeps the NUL, which a plain C string argument would drop.
    foreign.replace(0, 4, "PAK\0", 4);
    foreign[25] ^= 0x20; // not noticed: foreign packages carry no checksums
    cases.push_back({ "foreign magic", foreign,
        { "header: magic bytes 50 41 4B 00 are not \"QPK1\"; checksums not checked" } });
    return cases;
}

class QoPackVerify : public ::testing::Test {
protected:
    // Each call writes to the same test.pak, so a package has to be run before the next one is
    // stored. EXPECT is used because gtest's ASSERT macros need a function returning void.
    std::string Store(const std::string& bytes)
    {
        const std::string path = m_tmp / "test.pak";
        EXPECT_TRUE(WriteFileText(path, bytes));
        return path;
    }
    TempDir m_tmp;
};

TEST_F(QoPackVerify, CleanPackagesPass)
{
    const std::string handMade = Store(CleanPackage());
    ProgramRun run = RunQoPack({ "verify", handMade });
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, handMade + ": no problems\n");
    EXPECT_EQ(run.err, "");

    // Empty files share an offset with their neighbours without overlapping them.
    const std::string empties = Store(Package("QPK1", 2, 12, "", { { 1, 12, 0, 0 }, { 2, 12, 0, 0 } }));
    // Both entries sit at 12, which is also the first byte of the index. A zero-length range
    // covers no byte, and the CRC-32 of no bytes is 0, so the stored zeros match.
    run = RunQoPack({ "verify", empties });
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

TEST_F(QoPackVerify, ReportsEachDamageOnItsOwnLine)
{
    // Problem lines go to stdout in order and the count goes to stderr, so both streams are
    // compared whole. EXPECT lets the remaining cases run after one fails.
    for (const Damage& damage : DamagedPackages()) {
        const std::string path = Store(damage.bytes);
        const ProgramRun run = RunQoPack({ "verify", path });
        std::string expected;
        for (const std::string& line : damage.lines)
            expected += line + "\n";
        EXPECT_EQ(run.status, 1) << damage.name;
        EXPECT_EQ(run.out, expected) << damage.name;
        EXPECT_EQ(run.err,
            "qopack: verify: " + path + ": " + std::to_string(damage.lines.size())
                + (damage.lines.size() == 1 ? " problem\n" : " problems\n"))
            << damage.name;
    }
}

TEST_F(QoPackVerify, ListAndCatRefuseAnUnreadableIndex)
{
    const std::string clean = CleanPackage();
    const std::string path = Store(clean.substr(0, clean.size() - 5));
    // Both commands must stop at the index. The name "x" is never looked up, so its absence does
    // not show in the message.
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "list", path }, std::vector<std::string> { "cat", path, "x" } }) {
        const ProgramRun run = RunQoPack(args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_EQ(run.err,
            "qopack: " + args[0] + ": " + path
                + ": index: 2 entries at offset 32 end at 64, past the end of the file (59 bytes)\n");
    }
}

TEST_F(QoPackVerify, CatServesTheLaterDuplicateAndRefusesDataPastTheEnd)
{
    // Two entries for the id of "a": the later one wins, as in the runtime.
    std::string duplicate
        = Package("QPK1", 2, 32, kData, { { 0x9BEF998D, 12, 10, 0 }, { 0x9BEF998D, 22, 5, 0 } });
    // Asking for "A" finds the id of "a", so letter case does not matter in the lookup. The stored
    // checksums are 0, which cat does not hold against the data.
    ProgramRun run = RunQoPack({ "cat", Store(duplicate), "A" });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "abcde");

    // The file is 48 bytes long (32 + one entry), so data at 45-54 starts inside it and runs out.
    // The output must stay empty rather than hold the three bytes that exist.
    const std::string path = Store(Package("QPK1", 1, 32, kData, { { 0x9BEF998D, 45, 10, 0 } }));
    run = RunQoPack({ "cat", path, "a" });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "qopack: cat: " + path + ": the data of a reaches past the end of the file\n");
}

// 2^28 entries are an index of 4 GiB, here inside a sparse file that large.
// The runtime could not hold it; a tool with a 32-bit size_t would cut its
// size to 0 and then fail on the entries.
TEST_F(QoPackVerify, AnIndexOfFourGiBIsRefused)
{
    const std::string path = Store(Package("QPK1", 0x10000000, 12, "", {}));
    std::error_code error;
    // 2^32 + 12 bytes is exactly the header and the claimed index. The index therefore does not
    // run past the end of the file, and the refusal must come from its size alone.
    std::filesystem::resize_file(path, (uint64_t(1) << 32) + 12, error);
    ASSERT_FALSE(error) << error.message();
    // All three commands give this same reason: verify as a problem line on stdout, list and cat
    // on stderr after the command and path.
    const std::string reason
        = "index: 268435456 entries take 4294967296 bytes, more than a package index can hold";

    ProgramRun run = RunQoPack({ "verify", path });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, reason + "\n");
    EXPECT_EQ(run.err, "qopack: verify: " + path + ": 1 problem\n");
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "list", path }, std::vector<std::string> { "cat", path, "a" } }) {
        run = RunQoPack(args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_EQ(run.err, "qopack: " + args[0] + ": " + path + ": " + reason + "\n");
    }
}

TEST_F(QoPackVerify, ListShowsDamagedEntriesAsTheyAre)
{
    // The second entry points far past the end of the file, yet list succeeds, since it prints id,
    // offset and size without judging them. 4000000000 does not fit a signed 32-bit number, so the
    // offset must be printed as unsigned.
    const std::string path
        = Store(Package("QPK1", 2, 32, kData, { { 0xAB, 12, 10, 0 }, { 0xCD, 4000000000u, 7, 0 } }));
    const ProgramRun run = RunQoPack({ "list", path });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0x000000AB\t12\t10\n0x000000CD\t4000000000\t7\n");
}

TEST_F(QoPackVerify, MissingPackageFailsWithOneLine)
{
    const std::string path = m_tmp / "none.pak";
    for (const char* command : { "verify", "list" }) {
        const ProgramRun run = RunQoPack({ command, path });
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.err,
            std::string("qopack: ") + command + ": cannot open " + path + ": No such file or directory\n");
    }
    // A folder exists, so it gets a message of its own instead of the "cannot open" one.
    const ProgramRun folder = RunQoPack({ "verify", m_tmp.Path() });
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "qopack: verify: " + m_tmp.Path() + " is not a regular file\n");
}

} // namespace
