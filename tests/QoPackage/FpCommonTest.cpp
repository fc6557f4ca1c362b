/*
 * Checks the helpers that turn a path into a 32-bit id, and the smaller path helpers around them.
 * The rule behind most of the tests is that FileNameToId equals StringToId of the tidied, lowered
 * path, so differently written paths are compared with one plain text. The functions are static
 * and the tests share no state, so they can run in any order. The last test alone touches the
 * disk, in a temporary folder.
 */
#include "QoFpCommon.h"
#include "TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

// Pins the hash to fixed numbers. The other tests mainly compare one result with another, so a
// hash that changed consistently would pass them and fail here.
TEST(FpCommonTest, StringToIdKnownVectors)
{
    const struct {
        const char* text;
        uint32_t id;
    } cases[] = {
        { "", 0x514FF88Fu },
        { "a", 0x9BEF998Du },
        { "ui", 0xF7F24464u },
        { "db/system.sql", 0xB70D51CBu },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQoFpCommon::StringToId(c.text), c.id) << '"' << c.text << '"';
}

TEST(FpCommonTest, FileNameToIdTidiesAndLowersBeforeHashing)
{
    // The same id as StringToId("db/system.sql") in the vectors above.
    const uint32_t expected = 0xB70D51CBu;
    for (const char* path : { "db/system.sql", "DB\\System.sql", "/db//System.SQL", "\\\\db\\/system.sql" })
        EXPECT_EQ(CQoFpCommon::FileNameToId(path), expected) << path;
    // Null and empty are kept apart: null gives 0, while an empty path gives the hash of the empty
    // text. "///" tidies to nothing and so lands on that hash too.
    EXPECT_EQ(CQoFpCommon::FileNameToId(nullptr), 0u);
    EXPECT_EQ(CQoFpCommon::FileNameToId(""), 0x514FF88Fu);
    EXPECT_EQ(CQoFpCommon::FileNameToId("///"), 0x514FF88Fu);
    // Long paths, tidy and untidy, hash as their tidied, lowered text.
    const std::string folder = "Layout/Panels/Shop/";
    // A leading backslash is dropped, and the run of three separators before the file name becomes
    // one slash.
    EXPECT_EQ(CQoFpCommon::FileNameToId(("\\" + folder + "/\\MainView.CCB").c_str()),
        CQoFpCommon::StringToId("layout/panels/shop/mainview.ccb"));
    EXPECT_EQ(CQoFpCommon::FileNameToId((folder + "MainView.CCB").c_str()),
        CQoFpCommon::StringToId("layout/panels/shop/mainview.ccb"));
    // Bytes from 0x80 up are kept, not folded.
    EXPECT_NE(CQoFpCommon::FileNameToId("ui/\xC3\x89.png"), CQoFpCommon::FileNameToId("ui/\xC3\xA9.png"));
}

TEST(FpCommonTest, TidyNameToIdOfATidyPathIsItsFileNameToId)
{
    // Lengths around the word size and the 256-byte cut; the text is read by
    // its length, not up to a terminator.
    const std::string head(253, 'P');
    for (const std::string& tidy : { std::string(), std::string("a"), std::string("Ui/A.png"),
             std::string("db/System.sql"), head, head + "Ab", head + "AbC", head + "AbCd", head + "AbCdE" }) {
        // The tail makes a read past the given length show up: for "a", the hash would otherwise
        // cover "a/tail". The four lengths from 255 to 258 bytes straddle the cut.
        const std::string padded = tidy + "/tail";
        EXPECT_EQ(
            CQoFpCommon::FileNameToId(tidy.c_str()), CQoFpCommon::TidyNameToId(padded.data(), tidy.size()))
            << tidy.size();
    }
}

TEST(FpCommonTest, OnlyTheFirst256BytesCount)
{
    const std::string head(256, 'p');
    EXPECT_EQ(
        CQoFpCommon::StringToId((head + "one").c_str()), CQoFpCommon::StringToId((head + "two").c_str()));
    // The byte left out does not count through the length either: 257 bytes hash like 256.
    EXPECT_EQ(CQoFpCommon::StringToId((head + "x").c_str()), CQoFpCommon::StringToId(head.c_str()));
    // Byte 256 is the first one left out; byte 255 still counts.
    const std::string shorter(255, 'p');
    EXPECT_NE(
        CQoFpCommon::StringToId((shorter + "a").c_str()), CQoFpCommon::StringToId((shorter + "b").c_str()));
    // After tidying: leading and doubled slashes do not push bytes out.
    EXPECT_EQ(
        CQoFpCommon::FileNameToId(("///" + head + "z").c_str()), CQoFpCommon::FileNameToId(head.c_str()));
}

TEST(FpCommonTest, DifferentShortTextsDiffer)
{
    // Texts of one to eight bytes cover one and two words with zero and non-zero tails.
    const char* texts[] = { "a", "b", "ab", "abc", "abcd", "abcde", "abcdefgh", "ui/a.png", "ui/b.png" };
    for (size_t i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i) {
        // Starting at i + 1 compares each pair once and no text with itself.
        for (size_t j = i + 1; j < sizeof(texts) / sizeof(texts[0]); ++j)
            EXPECT_NE(CQoFpCommon::StringToId(texts[i]), CQoFpCommon::StringToId(texts[j]))
                << texts[i] << " " << texts[j];
    }
}

TEST(FpCommonTest, TidyFileName)
{
    const struct {
        const char* path;
        const char* tidy;
    } cases[] = {
        { "db/System.sql", "db/System.sql" },
        { "DB\\System.sql", "DB/System.sql" },
        { "/db//System.SQL", "db/System.SQL" },
        { "\\/\\ui\\\\\\a.png", "ui/a.png" },
        { "a/", "a/" },
        { "///", "" },
    };
    // Both overloads must agree: one fills a string and returns success, the other fills a buffer
    // and returns the length written.
    for (const auto& c : cases) {
        StringT out("stale");
        // "///" succeeds with an empty result. False is kept for input that was empty or null to
        // begin with.
        EXPECT_TRUE(CQoFpCommon::TidyFileName(out, c.path)) << c.path;
        EXPECT_EQ(out, c.tidy) << c.path;
        char room[32];
        const size_t length = CQoFpCommon::TidyFileName(room, c.path, std::strlen(c.path));
        EXPECT_EQ(std::string(room, length), c.tidy) << c.path;
    }
    StringT out("stale");
    EXPECT_FALSE(CQoFpCommon::TidyFileName(out, ""));
    EXPECT_FALSE(CQoFpCommon::TidyFileName(out, nullptr));
    EXPECT_EQ(out, "");
}

TEST(FpCommonTest, LowerFileNameLowersOnlyAsciiLetters)
{
    // '@' and '[' are the direct neighbours of 'A' and 'Z', so a range that is off by one shows
    // here.
    StringT path("UI/Big_Z@[\xC3\x89].PNG");
    CQoFpCommon::LowerFileName(path);
    EXPECT_EQ(path, "ui/big_z@[\xC3\x89].png");
    // Every byte value, in whole eight-byte words and in the tail.
    for (int value = 1; value < 256; ++value) {
        const char c = static_cast<char>(value);
        // 19 bytes are two words of eight and a tail of three.
        StringT text(19, c);
        CQoFpCommon::LowerFileName(text);
        const char lowered = value >= 'A' && value <= 'Z' ? static_cast<char>(value + 32) : c;
        EXPECT_EQ(text, StringT(19, lowered)) << "byte " << value;
    }
}

TEST(FpCommonTest, GetFileName)
{
    const struct {
        const char* path;
        bool ok;
        const char* stem;
    } cases[] = {
        { "db.pak", true, "db" },
        { "sub/ui.v2.pak", true, "ui.v2" },
        { ".pak", true, "" },
        { "db", false, "" },
        { "sub.dir/db", false, "" },
    };
    for (const auto& c : cases) {
        // The old text must go even when the call fails, as it does for a name without an
        // extension. In "sub.dir/db" the dot belongs to the folder and does not count.
        StringT stem("stale");
        EXPECT_EQ(CQoFpCommon::GetFileName(stem, c.path), c.ok) << c.path;
        EXPECT_EQ(stem, c.stem) << c.path;
    }
}

TEST(FpCommonTest, FileIsExistTakesFilesNotFolders)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileText(dir / "seven.txt", "1234567"));
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    unsigned size = 0;
    EXPECT_TRUE(CQoFpCommon::FileIsExist((dir / "seven.txt").c_str(), &size));
    EXPECT_EQ(size, 7u);
    EXPECT_TRUE(CQoFpCommon::FileIsExist((dir / "seven.txt").c_str(), nullptr));
    // A refused path leaves the size as it was, so 99 must survive both failing calls.
    size = 99;
    EXPECT_FALSE(CQoFpCommon::FileIsExist((dir / "folder").c_str(), &size));
    EXPECT_FALSE(CQoFpCommon::FileIsExist((dir / "missing").c_str(), &size));
    EXPECT_EQ(size, 99u);
}

} // namespace
