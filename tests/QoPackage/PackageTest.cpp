#include "LeakScope.h"
#include "LogCapture.h"
#include "PackBuilder.h"
#include "QoFileAccess.h"
#include "QoFpCommon.h"
#include "QoPackage.h"
#include "TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

const std::string kAlpha = "0123456789abcdefghijklmnopqrstuvwxyz";

class PackageTest : public ::testing::Test {
protected:
    unsigned OpenBytes(const std::string& bytes)
    {
        EXPECT_TRUE(WriteFileText(m_dir / "test.pak", bytes));
        return m_package.Open("test.pak");
    }

    // Reads into a 64-byte buffer whatever `count` says: a larger request must
    // fail before it writes anything.
    std::string Read(const char* path, unsigned count, unsigned offset, unsigned* result)
    {
        std::string out(64, '\0');
        unsigned got = count;
        *result = m_package.ReadFile(path, &out[0], got, offset);
        out.resize(got);
        return out;
    }

    TempDir m_dir;
    CQoPackage m_package { m_dir.Path().c_str() };
};

TEST_F(PackageTest, ServesWholeFilesAndRanges)
{
    ASSERT_EQ(
        OpenBytes(PackBuilder().Add("ui/alpha.txt", kAlpha).Add("DB\\System.sql", "table").Build()), QOR_OK);
    EXPECT_EQ(m_package.GetFileAmount(), 2u);
    EXPECT_EQ(m_package.GetPath(), m_dir.Path() + "/test.pak");

    unsigned size = 0;
    EXPECT_EQ(m_package.CheckFile("UI/Alpha.TXT", &size), 1);
    EXPECT_EQ(size, kAlpha.size());
    EXPECT_EQ(m_package.CheckFile("/db//system.sql", nullptr), 1);
    EXPECT_EQ(m_package.CheckFile("ui/beta.txt", &size), 0);

    unsigned char whole[64] = {};
    unsigned count = 5;
    EXPECT_EQ(m_package.Load("db/system.sql", whole, count), QOR_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(whole), count), "table");

    unsigned result = 99;
    EXPECT_EQ(Read("ui/alpha.txt", 4, 10, &result), "abcd");
    EXPECT_EQ(result, QOR_OK);
    EXPECT_EQ(Read("ui/beta.txt", 4, 0, &result), "");
    EXPECT_EQ(result, QOR_NOTFOUND);
}

TEST_F(PackageTest, RangeAtTheEndOfAFile)
{
    ASSERT_EQ(OpenBytes(PackBuilder().Add("a", kAlpha).Add("b", "next file's bytes").Build()), QOR_OK);
    const unsigned size = static_cast<unsigned>(kAlpha.size());
    const struct {
        unsigned count;
        unsigned offset;
        unsigned result;
    } cases[] = {
        { 10, size - 10, QOR_OK },
        { 10, size - 9, QOR_RANGE },
        { 0, size, QOR_OK },
        { 1, size, QOR_RANGE },
        // offset + count wraps around 32 bits onto a small number.
        { 16, 0xFFFFFFF8u, QOR_RANGE },
        { 0xFFFFFFFFu, 2, QOR_RANGE },
    };
    for (const auto& c : cases) {
        unsigned result = 99;
        const std::string got = Read("a", c.count, c.offset, &result);
        EXPECT_EQ(result, c.result) << c.count << " at " << c.offset;
        if (c.result == QOR_OK)
            EXPECT_EQ(got, kAlpha.substr(c.offset, c.count));
        else
            EXPECT_EQ(got, "");
    }
}

// With no entries nothing is read, so the index offset may point anywhere.
TEST_F(PackageTest, EmptyPackageOpens)
{
    for (const uint32_t indexOffset : { 12u, 0u, 13u, 0xFFFFFFF8u }) {
        ASSERT_EQ(OpenBytes(RawPackage(0, indexOffset)), QOR_OK) << indexOffset;
        EXPECT_EQ(m_package.GetFileAmount(), 0u);
        EXPECT_EQ(m_package.GetEntryCount(), 0);
        EXPECT_EQ(m_package.CheckFile("a", nullptr), 0);
    }
}

TEST_F(PackageTest, DuplicateIdsServeTheLaterEntry)
{
    ASSERT_EQ(
        OpenBytes(PackBuilder().Add("ui/same.txt", "first").Add("UI/Same.txt", "second!").Build()), QOR_OK);
    EXPECT_EQ(m_package.GetFileAmount(), 1u);
    unsigned result = 99;
    EXPECT_EQ(Read("ui/same.txt", 7, 0, &result), "second!");
    EXPECT_EQ(result, QOR_OK);
    // Both entries stay in the table; the map serves the second.
    ASSERT_EQ(m_package.GetEntryCount(), 2);
    EXPECT_EQ(m_package.GetEntry(0)->dwSize, 5u);
    EXPECT_EQ(m_package.FindId(m_package.GetEntry(0)->dwId), m_package.GetEntry(1));
    EXPECT_EQ(m_package.GetEntry(2), nullptr);
    EXPECT_EQ(m_package.GetEntry(-1), nullptr);
}

TEST_F(PackageTest, DamagedHeaderOrIndexDoesNotOpen)
{
    const std::string oneEntry = Le32(1) + Le32(12) + Le32(0) + Le32(0);
    const struct {
        const char* what;
        std::string bytes;
        unsigned result;
    } cases[] = {
        { "empty file", "", QOR_READ },
        { "short header", RawPackage(0, 12).substr(0, 11), QOR_READ },
        { "negative count", RawPackage(-1, 12, oneEntry), QOR_READ },
        { "index cut short", RawPackage(2, 12, oneEntry + oneEntry.substr(0, 15)), QOR_READ },
        { "index past the end", RawPackage(1, 13, oneEntry), QOR_READ },
        // 0x10000000 entries are 2^32 bytes: 0 in 32-bit arithmetic.
        { "index size wraps", RawPackage(0x10000000, 12, oneEntry), QOR_READ },
        { "index offset wraps", RawPackage(1, 0xFFFFFFF8u, oneEntry), QOR_READ },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenBytes(c.bytes), c.result) << c.what;
        EXPECT_EQ(m_package.GetFileAmount(), 0u) << c.what;
        EXPECT_EQ(m_package.Close(), QOR_OK);
    }
    EXPECT_EQ(m_package.Open("missing.pak"), QOR_OPEN);
}

TEST_F(PackageTest, HugeCountFailsBeforeAllocating)
{
    // With leak tracking on, a block above the large-request limit is logged;
    // a count checked only after allocating would show here.
    LogCapture log;
    {
        LeakScope tracking;
        EXPECT_EQ(OpenBytes(RawPackage(0x7FFFFFFF, 12, std::string(64, 'x'))), QOR_READ);
    }
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// Sparse files past 4 GiB, so that an index of 2^32 bytes lies inside one: no
// 32-bit block can hold it, whatever the width of size_t. Cut to 32 bits its
// size would be 0, and the 2^28 entries would be read into an empty block.
TEST_F(PackageTest, IndexOfFourGiBInsideTheFileIsRefusedBeforeAllocating)
{
    const uint64_t fileSize = (uint64_t(1) << 32) + 16;
    const struct {
        int32_t count;
        uint32_t indexOffset;
        unsigned result;
    } cases[] = {
        { 0x10000000, 12, QOR_NOMEMORY },
        { 0x10000001, 0, QOR_NOMEMORY }, // ends exactly at the end of the file
        { 0x10000000, 17, QOR_READ }, // one byte past the end
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileText(m_dir / "test.pak", RawPackage(c.count, c.indexOffset)));
        std::error_code error;
        std::filesystem::resize_file(m_dir / "test.pak", fileSize, error);
        ASSERT_FALSE(error) << error.message();
        // An allocation above the large-request limit would be logged.
        LogCapture log;
        {
            LeakScope tracking;
            EXPECT_EQ(m_package.Open("test.pak"), c.result) << c.count << " at " << c.indexOffset;
        }
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
        EXPECT_EQ(m_package.GetFileAmount(), 0u);
        m_package.Close();
    }
}

TEST_F(PackageTest, EntryPastTheEndFailsOnlyItself)
{
    PackBuilder builder;
    builder.Add("good.txt", kAlpha)
        .AddEntry(CQoFpCommon::FileNameToId("past.txt"), 12, 4096)
        .AddEntry(CQoFpCommon::FileNameToId("wraps.txt"), 0xFFFFFFF0u, 0x20)
        .AddEntry(CQoFpCommon::FileNameToId("far.txt"), 0x7FFFFFFFu, 4);
    ASSERT_EQ(OpenBytes(builder.Build()), QOR_OK);
    EXPECT_EQ(m_package.GetFileAmount(), 4u);
    for (const char* bad : { "past.txt", "wraps.txt", "far.txt" }) {
        unsigned result = 99;
        EXPECT_EQ(Read(bad, 4, 0, &result), "") << bad;
        EXPECT_EQ(result, QOR_READ) << bad;
        const QoPackageEntry* entry = m_package.FindFile(bad);
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(m_package.EntryFits(*entry));
    }
    unsigned result = 99;
    EXPECT_EQ(Read("good.txt", 36, 0, &result), kAlpha);
    EXPECT_EQ(result, QOR_OK);
    EXPECT_TRUE(m_package.EntryFits(*m_package.FindFile("good.txt")));
}

TEST_F(PackageTest, CloseEmptiesAndAllowsReopening)
{
    ASSERT_EQ(OpenBytes(PackBuilder().Add("a", "x").Build()), QOR_OK);
    EXPECT_EQ(m_package.Close(), QOR_OK);
    EXPECT_EQ(m_package.GetFileAmount(), 0u);
    EXPECT_EQ(m_package.FindFile("a"), nullptr);
    unsigned result = 99;
    Read("a", 1, 0, &result);
    EXPECT_EQ(result, QOR_NOTFOUND);
    ASSERT_EQ(OpenBytes(PackBuilder().Add("b", "yz").Build()), QOR_OK);
    EXPECT_EQ(Read("b", 2, 0, &result), "yz");
    EXPECT_EQ(m_package.CheckFile("a", nullptr), 0);
}

TEST_F(PackageTest, OverlongPathIsNotCut)
{
    // A package whose full path is exactly 511 characters opens; a longer name
    // that starts with it must not open it by being cut.
    const std::string folders = std::string(200, 'a') + "/" + std::string(200, 'b');
    ASSERT_TRUE(std::filesystem::create_directories(m_dir / folders));
    const size_t used = m_dir.Path().size() + 1 + folders.size() + 1;
    ASSERT_LT(used, 511u);
    const std::string name = folders + "/" + std::string(511 - used, 'c');
    ASSERT_TRUE(PackBuilder().Add("a", "x").Write(m_dir / name));
    EXPECT_EQ(m_package.Open(name.c_str()), QOR_OK);
    EXPECT_EQ(m_package.Open((name + ".pak").c_str()), QOR_OPEN);
}

} // namespace
