/*
 * Tests the numbered string table: CStrRes reads "id=text" lines from ini/strres.ini through the
 * mounted packages, and GetStr answers with the text, or with "SE:" and the id when there is none.
 * The fixture mounts a package holding a default file, and some tests first put a loose copy in
 * the resource or patch folder to replace it. Such files must be in place before InitTextIni,
 * which reads them. The last test reaches the same table through CQoUtil and QoGetStr.
 */
#include "StrRes.h"

#include "LeakScope.h"
#include "MountedRes.h"
#include "QoFileAccess.h"
#include "QoPackFixture.h"
#include "QoUtil.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The text starts after the first '=', so it may hold another one. The commented line and the
// repeated id must both leave no trace in the table.
const char kPackaged[] = "1001=Hello = World\r\n"
                         ";1002=x\r\n"
                         "1001=second\r\n"
                         "1003=from the package\r\n";

class StrResTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_res.Mount("ini.pak", { { "ini/strres.ini", kPackaged } })); }

    // A loose copy in the resource folder, which wins over the packaged one.
    void WriteLoose(const std::string& text)
    {
        ASSERT_TRUE(WriteFiles(m_res.Res(), { { "ini/strres.ini", text } }));
    }

    MountedRes m_res;
};

TEST_F(StrResTest, ReadsThePackagedFileFirstIdWinning)
{
    CStrRes strRes;
    ASSERT_TRUE(strRes.InitTextIni());
    EXPECT_STREQ("Hello = World", strRes.GetStr(1001));
    EXPECT_STREQ("SE:1002", strRes.GetStr(1002));
    EXPECT_STREQ("from the package", strRes.GetStr(1003));
}

TEST_F(StrResTest, LineRules)
{
    WriteLoose("\n"
               "1=one\n"
               "2=CR removed before LF\r\n"
               "3=inner\rCR kept\n"
               "no equals sign here\n"
               ";4=comment\n"
               " 5=leading space skipped by atoi\n"
               "6abc=digits only\n"
               "=empty id\n"
               "-1=negative id\n"
               "7=\n"
               "8=trailing space \n"
               "9=gbk \xC4\xE3\xBA\xC3 bytes\n"
               "10=a=b=c\n"
               "11=last line without LF");
    struct Case {
        unsigned id;
        const char* text;
    };
    // Id 0 comes from atoi on the empty text before '=', and 4294967295 is -1 turned into a 32-bit
    // unsigned id. Id 4 is absent because its line starts with ';'.
    const Case cases[] = {
        { 1, "one" },
        { 2, "CR removed before LF" },
        { 3, "inner\rCR kept" },
        { 4, "SE:4" },
        { 5, "leading space skipped by atoi" },
        { 6, "digits only" },
        { 0, "empty id" },
        { 4294967295u, "negative id" },
        { 7, "" },
        { 8, "trailing space " },
        { 9, "gbk \xC4\xE3\xBA\xC3 bytes" },
        { 10, "a=b=c" },
        { 11, "last line without LF" },
    };
    CStrRes strRes;
    ASSERT_TRUE(strRes.InitTextIni());
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, strRes.GetStr(c.id)) << c.id;
}

TEST_F(StrResTest, LooseCopyInThePatchFolderWinsOverTheResourceFolderAndPackage)
{
    WriteLoose("1001=resource folder\n");
    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "ini/strres.ini", "1001=patched\n" } }));
    CStrRes strRes;
    ASSERT_TRUE(strRes.InitTextIni());
    EXPECT_STREQ("patched", strRes.GetStr(1001));
    // The package does have 1003, but one copy of the file is chosen and the copies are not
    // merged, so a patched file must carry every id still wanted.
    EXPECT_STREQ("SE:1003", strRes.GetStr(1003));
}

TEST_F(StrResTest, EmptyFileGivesFalse)
{
    WriteLoose("");
    CStrRes strRes;
    // The empty loose copy still hides the packaged file, so even 1001 is not found.
    EXPECT_FALSE(strRes.InitTextIni());
    EXPECT_STREQ("SE:1001", strRes.GetStr(1001));
}

TEST(StrResUnmounted, WithoutTheFileInitGivesFalse)
{
    {
        // A mounted package without the file.
        MountedRes res;
        ASSERT_TRUE(res.Mount("ini.pak", { { "ini/other.ini", "1=x\n" } }));
        CStrRes strRes;
        EXPECT_FALSE(strRes.InitTextIni());
    }
    {
        // Loose files are reached only through a mounted package.
        TempDir dir;
        ASSERT_TRUE(WriteFiles(dir / "res/", { { "ini/strres.ini", "1=x\n" } }));
        ASSERT_EQ(QOR_OK, QoPackagesInit((dir / "res/").c_str(), (dir / "patch/").c_str()));
        CStrRes strRes;
        EXPECT_FALSE(strRes.InitTextIni());
        // This block opened the packages itself instead of through MountedRes, so it also has to
        // close them before later tests mount their own.
        QoPackagesClose(nullptr);
    }
}

TEST(StrRes, MissingIdsShareOneStaticText)
{
    CStrRes strRes;
    const char* first = strRes.GetStr(42);
    EXPECT_STREQ("SE:42", first);
    // The second miss rewrites the buffer that first points to, so a caller must copy such a text
    // before asking for another absent id.
    EXPECT_EQ(first, strRes.GetStr(4294967295u));
    EXPECT_STREQ("SE:4294967295", first);
}

TEST(StrRes, SetStrSetsOrReplacesAndDestroyForgets)
{
    CStrRes strRes;
    strRes.SetStr(5, "five");
    EXPECT_STREQ("five", strRes.GetStr(5));
    strRes.SetStr(5, "FIVE");
    EXPECT_STREQ("FIVE", strRes.GetStr(5));
    // Null leaves the stored text alone, while an empty string is a real text and does not read as
    // an absent id.
    strRes.SetStr(5, nullptr);
    EXPECT_STREQ("FIVE", strRes.GetStr(5));
    strRes.SetStr(6, "");
    EXPECT_STREQ("", strRes.GetStr(6));
    strRes.Destroy();
    EXPECT_STREQ("SE:5", strRes.GetStr(5));
    EXPECT_STREQ("SE:6", strRes.GetStr(6));
}

// The utility singleton owns the set QoGetStr serves from: read at its
// construction, gone with it, and every block freed.
TEST_F(StrResTest, QoGetStrServesTheUtilitySingletonsSet)
{
    // With no singleton there is no table at all, and the answer is an empty text instead of the
    // "SE:" form.
    EXPECT_STREQ("", QoGetStr(1001));
    // Opened before CreateSingleton so that the table's allocation falls inside the tracked span.
    LeakScope tracked;
    ASSERT_TRUE(CQoUtil::CreateSingleton());
    EXPECT_STREQ("Hello = World", QoGetStr(1001));
    EXPECT_STREQ("SE:42", QoGetStr(42));
    ASSERT_NE(nullptr, CStrRes::GetCurrent());
    // A second table is refused while one is current, so the existing one keeps its owner.
    EXPECT_EQ(nullptr, CStrRes::CreateCurrent());
    CStrRes::GetCurrent()->SetStr(42, "set by a script");
    EXPECT_STREQ("set by a script", QoGetStr(42));
    EXPECT_EQ(1u, tracked.LiveFrom("QoUtil/src/StrRes"));

    CQoUtil::ReleaseSingleton();
    EXPECT_EQ(nullptr, CStrRes::GetCurrent());
    EXPECT_STREQ("", QoGetStr(1001));
    EXPECT_EQ(0u, tracked.LiveFrom("QoUtil/src/StrRes"));
}

} // namespace
