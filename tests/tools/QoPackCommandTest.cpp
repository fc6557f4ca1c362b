// qopack hash, list --names, cat failures and argument handling.

#include "QoFpCommon.h"
#include "QoPackFixture.h"
#include "StringT.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Computes the id with the library's own hash, so expectations built from it check that the tool
// and the library agree, not that the hash has a particular value.
std::string IdText(const char* path)
{
    return StringT().Format("0x%08X", CQoFpCommon::FileNameToId(path));
}

TEST(QoPackHash, PrintsThePathHashInUpperCaseHex)
{
    // The ids are literals so that a change to the hash itself fails here; packages already
    // written depend on these values. The last three paths share one id because case, backslashes
    // and leading or doubled slashes are evened out before hashing.
    const struct {
        const char* path;
        const char* id;
    } cases[] = {
        { "", "0x514FF88F" },
        { "a", "0x9BEF998D" },
        { "ui", "0xF7F24464" },
        { "db/system.sql", "0xB70D51CB" },
        { "DB\\System.sql", "0xB70D51CB" },
        { "/db//System.SQL", "0xB70D51CB" },
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunQoPack({ "hash", c.path });
        EXPECT_EQ(run.status, 0) << c.path;
        EXPECT_EQ(run.out, std::string(c.id) + "\n") << c.path;
    }
    // An argument starting with '-' needs "--" and is then an ordinary path.
    EXPECT_EQ(RunQoPack({ "hash", "--", "-x" }).out, IdText("-x") + "\n");
}

class QoPackList : public ::testing::Test {
protected:
    // Both files hold three bytes, which gives the offsets used below: 12 for the first, right
    // after the header, and 12 + 3 = 15 for the second.
    void SetUp() override
    {
        ASSERT_TRUE(WriteFiles(m_tmp / "res", { { "db/system.sql", "sql" }, { "ui/a.lua", "lua" } }));
        ASSERT_TRUE(MakePackage(m_package, m_tmp / "res"));
    }
    TempDir m_tmp;
    const std::string m_package = m_tmp / "pack.pak";
};

TEST_F(QoPackList, NamesComeFromTheManifestOrAGivenList)
{
    // The columns are id, offset, size and path, separated by tabs. Without a known path the last
    // column and its tab are both left out, as in the bare form.
    const std::string named
        = IdText("db/system.sql") + "\t12\t3\tdb/system.sql\n" + IdText("ui/a.lua") + "\t15\t3\tui/a.lua\n";
    const std::string bare = IdText("db/system.sql") + "\t12\t3\n" + IdText("ui/a.lua") + "\t15\t3\n";
    // Covers a blank line, CRLF endings, a spelling in other case and a path the package lacks;
    // the blank line and the unknown path must add nothing to the listing.
    ASSERT_TRUE(WriteFileText(m_tmp / "plain.txt", "\r\nUI/A.lua\r\nnot/in/package\n"));
    ASSERT_TRUE(WriteFileText(m_tmp / "manifest.txt", "0x00000000\tdb/system.sql\n"));
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        { { "list", m_package }, named },
        // A plain list is hashed (the spelling given is shown); unknown ids show no path.
        { { "list", m_package, "--names", m_tmp / "plain.txt" },
            IdText("db/system.sql") + "\t12\t3\n" + IdText("ui/a.lua") + "\t15\t3\tUI/A.lua\n" },
        // A manifest line's id column is informative only: the path is hashed.
        { { "list", "--names", m_tmp / "manifest.txt", m_package },
            IdText("db/system.sql") + "\t12\t3\tdb/system.sql\n" + IdText("ui/a.lua") + "\t15\t3\n" },
    };
    // The third case puts --names before the package, so options have to be accepted in either
    // position.
    for (const auto& c : cases) {
        const ProgramRun run = RunQoPack(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args.back();
    }
    // Has to come after the loop, whose first case reads this manifest. A package without one
    // still lists, only without paths.
    ASSERT_EQ(std::remove((m_package + ".names").c_str()), 0);
    EXPECT_EQ(RunQoPack({ "list", m_package }).out, bare);
}

TEST_F(QoPackList, AMissingNamesFileIsAnError)
{
    // A names file asked for by option must exist, whereas a missing default manifest is passed
    // over silently.
    const ProgramRun run = RunQoPack({ "list", m_package, "--names", m_tmp / "none.txt" });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "qopack: list: cannot open " + (m_tmp / "none.txt") + ": No such file or directory\n");
}

TEST_F(QoPackList, CatOfAMissingPathFailsCleanly)
{
    const ProgramRun run = RunQoPack({ "cat", m_package, "db/other.sql" });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The message carries the computed id as well as the path, so it can be compared with a
    // listing that has no names.
    EXPECT_EQ(run.err,
        "qopack: cat: " + m_package + ": no file db/other.sql (id " + IdText("db/other.sql") + ")\n");
}

TEST(QoPackArguments, HelpPrintsUsageAndSucceeds)
{
    // The help option wins wherever it stands: "create a b --help" prints usage and does not go on
    // to create anything.
    for (const std::vector<std::string>& args : { std::vector<std::string> { "--help" }, { "-h" },
             { "list", "--help" }, { "create", "a", "b", "--help" } }) {
        const ProgramRun run = RunQoPack(args);
        EXPECT_EQ(run.status, 0) << args[0];
        // rfind with position 0 can match only at the start, so this is a starts-with test that
        // does not search the rest of the text.
        EXPECT_EQ(run.out.rfind("usage: qopack COMMAND ARGUMENTS\n", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("0x%08X"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
}

TEST(QoPackArguments, BadArgumentsGiveOneLineAndUsage)
{
    // Status 2 marks a command line that could not be understood, against 1 for a command that ran
    // and failed. The package names are never looked up: no case here gets as far as an open
    // error. An empty --names value counts as a wrong command line too.
    const struct {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        { {}, "qopack: no command given" },
        { { "pack", "x" }, "qopack: unknown command pack" },
        { { "create", "out.pak" }, "qopack: create: expected OUT ROOT [FOLDER...]" },
        { { "list" }, "qopack: list: expected PKG [--names FILE]" },
        { { "list", "p.pak", "--names" }, "qopack: list: unknown or incomplete option --names" },
        { { "list", "p.pak", "--names", "" }, "qopack: list: expected PKG [--names FILE]" },
        { { "cat", "p.pak" }, "qopack: cat: expected PKG PATH" },
        { { "hash", "a", "b" }, "qopack: hash: expected PATH" },
        { { "hash", "-x" }, "qopack: hash: unknown or incomplete option -x" },
        { { "verify", "a", "b" }, "qopack: verify: expected PKG" },
        { { "verify", "--names", "n", "p.pak" }, "qopack: verify: unknown or incomplete option --names" },
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunQoPack(c.args);
        EXPECT_EQ(run.status, 2) << c.line;
        EXPECT_EQ(run.out, "") << c.line;
        // The specific line must come first and the usage directly after it, with nothing between
        // them.
        EXPECT_EQ(run.err.rfind(std::string(c.line) + "\nusage: qopack COMMAND ARGUMENTS\n", 0), 0u)
            << run.err;
    }
}

} // namespace
