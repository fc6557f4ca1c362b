#include "GameSystem/VariableSystem.h"

#include "QoDirUtils.h"
#include "QoXml.h"
#include "TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using V = CVariableSystem;

class VariableSystemTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override
    {
        QoXmlInjectWriteFailure(-1);
        V::ReleaseSingleton();
    }

    // A new start of the game: a fresh store initialised on the same folder.
    void Start()
    {
        V::ReleaseSingleton();
        ASSERT_TRUE(V::CreateSingleton());
        ASSERT_TRUE(Vars().Init(m_doc.Path()));
    }

    static V& Vars() { return *V::GetSingleton(); }
    std::string VarFile(const std::string& name) const { return m_doc / ("var/" + name); }

    TempDir m_doc;
};

TEST_F(VariableSystemTest, FirstStartHasNoValuesButTheDocumentFolder)
{
    StringT out = "untouched";
    EXPECT_FALSE(Vars().GetSysVariable(V::GV_VERSION, out));
    EXPECT_EQ("untouched", out);
    EXPECT_EQ("", Vars().GetSysVariable(V::GV_VERSION));
    EXPECT_EQ(m_doc.Path(), Vars().GetSysVariable(V::GV_DOCPATH));
    EXPECT_TRUE(CQoDirUtils::DirStat(m_doc / "var/"));
}

// Immediate slots take every set; the others keep the first value of the run
// and hold the later one as their delayed value.
TEST_F(VariableSystemTest, PlainSetFollowsEachSlotsImmediacy)
{
    const std::vector<int> notImmediate
        = { V::GV_SCREENWIDTH, V::GV_SCREENHEIGHT, V::GV_RESPATH, V::GV_DOCPATH, V::GV_PATCHPATH };
    for (int id = 0; id < V::GV_COUNT; ++id) {
        SCOPED_TRACE(id);
        const bool immediate = std::find(notImmediate.begin(), notImmediate.end(), id) == notImmediate.end();
        const StringT before = Vars().GetSysVariable(id);
        Vars().SetSysVariable(id, "a");
        Vars().SetSysVariable(id, "b");
        const StringT firstSeen = before.empty() ? StringT("a") : before;
        EXPECT_EQ(immediate ? StringT("b") : firstSeen, Vars().GetSysVariable(id));
        EXPECT_EQ(immediate ? StringT("") : StringT("b"), Vars().GetSysVarDelay(id));
    }
    for (int id = 0; id < V::UV_COUNT; ++id) {
        Vars().SetUsrVariable(id, "a");
        Vars().SetUsrVariable(id, "b");
        EXPECT_EQ("b", Vars().GetUsrVariable(id)) << id;
    }
}

TEST_F(VariableSystemTest, PatchPathKeepsTheFirstValueOfTheRun)
{
    Vars().SetSysVariable(V::GV_PATCHPATH, "a");
    Vars().SetSysVariable(V::GV_PATCHPATH, "b");
    EXPECT_EQ("a", Vars().GetSysVariable(V::GV_PATCHPATH));
    StringT delayed;
    EXPECT_TRUE(Vars().GetSysVarDelay(V::GV_PATCHPATH, delayed));
    EXPECT_EQ("b", delayed);
}

TEST_F(VariableSystemTest, SavedFileHoldsEverySavedSlotInIdOrder)
{
    for (int id = 0; id < V::GV_COUNT; ++id)
        Vars().SetSysVariable(id, StringT().Format("v%d", id));
    ASSERT_TRUE(Vars().SaveSysVariable());
    EXPECT_EQ("<Con GV_Version=\"v6\"\n"
              "\t\tGV_Login_Sever=\"v7\"\n"
              "\t\tGV_Res_Version=\"v8\"\n"
              "\t\tGV_Prg_Version=\"v9\"\n"
              "\t\tGV_Restmp_Version=\"v10\"\n"
              "\t\tGV_Prgtmp_Version=\"v11\"\n"
              "\t\tGV_Show_Other=\"v14\"\n"
              "\t\tGV_CLOSE_MUSIC=\"v15\"\n"
              "\t\tGV_CLOSE_SOUND=\"v16\"\n"
              "\t\tGV_SOUNDVAL=\"v17\"\n"
              "\t\tGV_MUSICVAL=\"v18\"\n"
              "\t\tGV_KEEP_SCREEN_ON=\"v19\"\n"
              "\t\tGV_APP_ORDER=\"v20\"\n"
              "\t\tGV_BUY_USERINFO=\"v21\"\n"
              "\t\tGV_DEVICE_TOKENID=\"v22\"\n"
              "\t\tGV_MISC=\"v23\"/>\n\n",
        ReadFileText(VarFile("Variable.xml")));
}

TEST_F(VariableSystemTest, DelayedValueReachesTheFileAndTheNextStart)
{
    Vars().SetSysVariable(V::GV_CLOSE_MUSIC, "0");
    Vars().SetSysVarDelay(V::GV_CLOSE_MUSIC, "1");
    EXPECT_EQ("0", Vars().GetSysVariable(V::GV_CLOSE_MUSIC));
    ASSERT_TRUE(Vars().SaveSysVariable());
    EXPECT_EQ("<Con GV_CLOSE_MUSIC=\"1\"/>\n\n", ReadFileText(VarFile("Variable.xml")));
    EXPECT_EQ("0", Vars().GetSysVariable(V::GV_CLOSE_MUSIC));

    Start();
    EXPECT_EQ("1", Vars().GetSysVariable(V::GV_CLOSE_MUSIC));
    EXPECT_EQ("", Vars().GetSysVarDelay(V::GV_CLOSE_MUSIC));
}

TEST_F(VariableSystemTest, DelayedValueWithoutCurrentValueIsNotWritten)
{
    Vars().SetSysVarDelay(V::GV_MISC, "later");
    Vars().SetSysVariable(V::GV_VERSION, "3");
    ASSERT_TRUE(Vars().SaveSysVariable());
    EXPECT_EQ("<Con GV_Version=\"3\"/>\n\n", ReadFileText(VarFile("Variable.xml")));
}

TEST_F(VariableSystemTest, DestructionSavesTheSystemFileOnly)
{
    Vars().SetSysVariable(V::GV_VERSION, "12");
    Vars().SetUsrVariable(V::UV_GUIDE, "3");
    V::ReleaseSingleton();
    EXPECT_EQ("<Con GV_Version=\"12\"/>\n\n", ReadFileText(VarFile("Variable.xml")));
    std::vector<StringT> files;
    CQoDirUtils::GetFileName(files, m_doc / "var/");
    EXPECT_EQ(1u, files.size());
}

// Only saved slots are read; empty attributes and unknown ones change nothing,
// and slots missing from the file keep their values.
TEST_F(VariableSystemTest, LoadTakesNonEmptySavedSlotsOnly)
{
    Vars().SetSysVariable(V::GV_LOGIN_SERVER, "kept");
    ASSERT_TRUE(WriteFileText(VarFile("Variable.xml"),
        "<Con GV_ResPath=\"/elsewhere\" GV_Version=\"\" GV_MISC=\"m\" Other=\"x\"/>"));
    EXPECT_TRUE(Vars().LoadSysVariable());
    EXPECT_EQ(m_doc.Path(), Vars().GetSysVariable(V::GV_DOCPATH));
    EXPECT_EQ("", Vars().GetSysVariable(V::GV_RESPATH));
    StringT out;
    EXPECT_FALSE(Vars().GetSysVariable(V::GV_VERSION, out));
    EXPECT_EQ("m", Vars().GetSysVariable(V::GV_MISC));
    EXPECT_EQ("kept", Vars().GetSysVariable(V::GV_LOGIN_SERVER));
}

TEST_F(VariableSystemTest, DamagedOrMissingFileLoadsAsNothingChanged)
{
    Vars().SetSysVariable(V::GV_CLOSE_MUSIC, "0");
    for (const char* text :
        { "<Con GV_CLOSE_MUSIC=\"1\"", "not xml at all", "", "<Con GV_CLOSE_MUSIC=1/>" }) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(WriteFileText(VarFile("Variable.xml"), text));
        EXPECT_TRUE(Vars().LoadSysVariable());
        EXPECT_EQ("0", Vars().GetSysVariable(V::GV_CLOSE_MUSIC));
    }
    EXPECT_TRUE(Vars().LoadUsrVariable("never-written.xml"));
    StringT out;
    EXPECT_FALSE(Vars().GetUsrVariable(V::UV_NEWER, out));
}

TEST_F(VariableSystemTest, SaveOverADamagedFileStartsAfresh)
{
    ASSERT_TRUE(WriteFileText(VarFile("Variable.xml"), "<<<"));
    Vars().SetSysVariable(V::GV_VERSION, "4");
    EXPECT_TRUE(Vars().SaveSysVariable());
    EXPECT_EQ("<Con GV_Version=\"4\"/>\n\n", ReadFileText(VarFile("Variable.xml")));
}

// Only the root's attributes are rewritten; the rest of a document stays.
TEST_F(VariableSystemTest, SaveKeepsTheRestOfAnExistingDocument)
{
    ASSERT_TRUE(
        WriteFileText(VarFile("user.xml"), "<Save UV_DRAMA=\"old\" Extra=\"x\"><Note a=\"1\"/></Save>"));
    Vars().SetUsrVariable(V::UV_NEWER, "1");
    EXPECT_TRUE(Vars().SaveUsrVariable("user.xml"));
    EXPECT_EQ("<Save UV_NEWER=\"1\">\n\t<Note a=\"1\"/>\n</Save>\n\n", ReadFileText(VarFile("user.xml")));
}

TEST_F(VariableSystemTest, InterruptedSaveKeepsThePreviousFile)
{
    Vars().SetSysVariable(V::GV_VERSION, "5");
    ASSERT_TRUE(Vars().SaveSysVariable());
    const std::string before = ReadFileText(VarFile("Variable.xml"));

    Vars().SetSysVariable(V::GV_VERSION, "6");
    Vars().SetSysVariable(V::GV_MISC, "a much longer value than the file had before");
    QoXmlInjectWriteFailure(10);
    EXPECT_FALSE(Vars().SaveSysVariable());
    EXPECT_EQ(before, ReadFileText(VarFile("Variable.xml")));
    EXPECT_EQ("6", Vars().GetSysVariable(V::GV_VERSION));

    std::vector<StringT> files;
    CQoDirUtils::GetFileName(files, m_doc / "var/");
    EXPECT_EQ(1u, files.size()) << "no temporary file is left behind";
}

TEST_F(VariableSystemTest, UserSetRoundTripsThroughItsOwnFile)
{
    Vars().SetUsrVariable(V::UV_NEWER, "1");
    Vars().SetUsrVariable(V::UV_DRAMA, "chapter 2");
    ASSERT_TRUE(Vars().SaveUsrVariable("player7.xml"));
    EXPECT_EQ("<Con UV_NEWER=\"1\"\n\t\tUV_DRAMA=\"chapter 2\"/>\n\n", ReadFileText(VarFile("player7.xml")));

    Vars().Reset();
    EXPECT_EQ("", Vars().GetUsrVariable(V::UV_NEWER));
    EXPECT_TRUE(Vars().LoadUsrVariable("player7.xml"));
    EXPECT_EQ("1", Vars().GetUsrVariable(V::UV_NEWER));
    EXPECT_EQ("chapter 2", Vars().GetUsrVariable(V::UV_DRAMA));
}

TEST_F(VariableSystemTest, ResetThenSaveWritesARootWithoutAttributes)
{
    Vars().SetUsrVariable(V::UV_GUIDE, "7");
    Vars().SetUsrVarDelay(V::UV_MISC, "x");
    ASSERT_TRUE(Vars().SaveUsrVariable("u.xml"));
    Vars().SetSysVariable(V::GV_MISC, "system stays");

    Vars().Reset();
    StringT out;
    EXPECT_FALSE(Vars().GetUsrVarDelay(V::UV_MISC, out));
    EXPECT_TRUE(Vars().SaveUsrVariable("u.xml"));
    EXPECT_EQ("<Con/>\n\n", ReadFileText(VarFile("u.xml")));
    EXPECT_EQ("system stays", Vars().GetSysVariable(V::GV_MISC));
}

TEST_F(VariableSystemTest, EmptyFileNameWritesNothing)
{
    Vars().SetUsrVariable(V::UV_NEWER, "1");
    EXPECT_TRUE(Vars().SaveUsrVariable(""));
    std::vector<StringT> files;
    CQoDirUtils::GetFileName(files, m_doc / "var/");
    EXPECT_TRUE(files.empty());
}

TEST_F(VariableSystemTest, OutOfRangeIdsAreIgnored)
{
    struct Case {
        bool bSystem;
        int id;
    };
    for (const Case& c : { Case { true, 24 }, Case { true, -1 }, Case { true, 256 + V::GV_MISC },
             Case { false, 4 }, Case { false, -1 }, Case { false, 256 + V::UV_MISC } }) {
        SCOPED_TRACE(c.id);
        StringT out;
        if (c.bSystem) {
            Vars().SetSysVariable(c.id, "x");
            Vars().SetSysVarDelay(c.id, "y");
            EXPECT_FALSE(Vars().GetSysVariable(c.id, out));
            EXPECT_FALSE(Vars().GetSysVarDelay(c.id, out));
        } else {
            Vars().SetUsrVariable(c.id, "x");
            Vars().SetUsrVarDelay(c.id, "y");
            EXPECT_FALSE(Vars().GetUsrVariable(c.id, out));
            EXPECT_FALSE(Vars().GetUsrVarDelay(c.id, out));
        }
    }
    // Ids that alias a slot's byte must not reach it.
    EXPECT_EQ("", Vars().GetSysVariable(V::GV_MISC));
    EXPECT_EQ("", Vars().GetUsrVariable(V::UV_MISC));
}

TEST_F(VariableSystemTest, ListsJoinWithCommasAndSplitWithoutEmptyPieces)
{
    Vars().SetUsrVariable(V::UV_MISC, std::vector<StringT> { "a", "b", "c" });
    EXPECT_EQ("a,b,c", Vars().GetUsrVariable(V::UV_MISC));
    Vars().SetUsrVariable(V::UV_GUIDE, std::vector<StringT> {});
    StringT out = "untouched";
    EXPECT_TRUE(Vars().GetUsrVariable(V::UV_GUIDE, out));
    EXPECT_EQ("", out);
    Vars().SetSysVariable(V::GV_MISC, std::vector<StringT> { "solo" });
    EXPECT_EQ("solo", Vars().GetSysVariable(V::GV_MISC));

    struct Case {
        const char* text;
        std::vector<StringT> pieces;
    };
    const std::vector<StringT> previous = { "previous" };
    for (const Case& c :
        { Case { "a,b,c", { "a", "b", "c" } }, Case { ",a,,b,", { "a", "b" } }, Case { "a", { "a" } },
            Case { ",,,", {} }, Case { "", previous }, Case { " a , b ", { " a ", " b " } } }) {
        SCOPED_TRACE(c.text);
        Vars().SetUsrVariable(V::UV_MISC, c.text);
        std::vector<StringT> list = previous;
        EXPECT_TRUE(Vars().GetUsrVariable(V::UV_MISC, list));
        EXPECT_EQ(c.pieces, list);
    }
    std::vector<StringT> list = previous;
    EXPECT_FALSE(Vars().GetUsrVariable(V::UV_DRAMA, list));
    EXPECT_FALSE(Vars().GetSysVariable(V::GV_LOGIN_SERVER, list));
    EXPECT_EQ(previous, list);
}

} // namespace
