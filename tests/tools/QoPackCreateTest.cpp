// qopack create: what goes into a package, under which id, and what it refuses.

#include "QoFpCommon.h"
#include "QoPackFixture.h"
#include "StringT.h"
#include "TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// Holds each byte value once, among them NUL, CR and LF, so text-mode writing or C-string handling
// anywhere between create and cat would change the content or its length of 256.
std::string AllBytes()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// The listing create's package must give: sorted paths, data back to back
// after the 12-byte header.
std::string ExpectedListing(const std::map<std::string, std::string>& files)
{
    // std::map iterates in byte order, which supplies the sorting. For the fixture's files the
    // blob starts at 12, db/system.sql at 12 + 256 = 268, top.ini at 268 + 19 = 287, ui/Main.lua
    // at 295 and ui/empty.txt at 307. Upper case sorts before lower case, so Main.lua precedes
    // empty.txt, and an empty file gets a line without moving the offset.
    std::string text;
    unsigned offset = 12;
    for (const auto& file : files) {
        text += StringT().Format("0x%08X\t%u\t%zu\t%s\n", CQoFpCommon::FileNameToId(file.first.c_str()),
            offset, file.second.size(), file.first.c_str());
        offset += static_cast<unsigned>(file.second.size());
    }
    return text;
}

// The status check is not fatal, so the output is returned even after a failure and the caller's
// comparison then shows what was printed.
std::string Listing(const std::string& package)
{
    const ProgramRun run = RunQoPack({ "list", package });
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

// m_files is both the input written to disk and the source of the expected listings, so a file
// added there is covered by the tests that compare whole packages. The package path lies beside
// the root, not in it, because create refuses an output inside the root.
class QoPackCreate : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WriteFiles(Root(), m_files)); }
    std::string Root() const { return m_tmp / "res"; }
    std::string Out() const { return m_tmp / "out.pak"; }

    TempDir m_tmp;
    const std::map<std::string, std::string> m_files = {
        { "db/system.sql", "create table t(x);\n" },
        { "ui/Main.lua", "print('hi')\n" },
        { "ui/empty.txt", "" },
        { "art/deep/er/blob.bin", AllBytes() },
        { "top.ini", "[a]\nb=1\n" },
    };
};

TEST_F(QoPackCreate, RoundTripsEveryFileThroughListAndCat)
{
    ASSERT_TRUE(MakePackage(Out(), Root()));
    EXPECT_EQ(Listing(Out()), ExpectedListing(m_files));
    // Reads each file back by path, which checks offset, size and lookup together; the empty file
    // has to succeed with no output, not be reported as missing.
    for (const auto& file : m_files) {
        const ProgramRun run = RunQoPack({ "cat", Out(), file.first });
        EXPECT_EQ(run.status, 0) << file.first << ": " << run.err;
        EXPECT_EQ(run.out, file.second) << file.first;
    }
    const ProgramRun verify = RunQoPack({ "verify", Out() });
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
}

TEST_F(QoPackCreate, StoresTheDbExampleUnderItsPathHash)
{
    // Selecting one folder does not shorten the stored path: it stays relative to the root,
    // "db/system.sql" and not "system.sql", since the id is the hash of that full path.
    ASSERT_TRUE(MakePackage(Out(), Root(), { "db" }));
    EXPECT_EQ(Listing(Out()), "0xB70D51CB\t12\t19\tdb/system.sql\n");
    EXPECT_EQ(CQoFpCommon::FileNameToId("db/system.sql"), 0xB70D51CBu);
    // The runtime asks with its own spelling; the lookup tidies and lowers it.
    for (const char* asked : { "DB\\System.sql", "/db//System.SQL" }) {
        const ProgramRun run = RunQoPack({ "cat", Out(), asked });
        EXPECT_EQ(run.status, 0) << asked;
        EXPECT_EQ(run.out, m_files.at("db/system.sql")) << asked;
    }
}

TEST_F(QoPackCreate, WritesTheManifestBesideThePackage)
{
    ASSERT_TRUE(MakePackage(Out(), Root()));
    // The manifest has id and path only, in the same sorted order as the package listing.
    std::string expected;
    for (const auto& file : m_files)
        expected += StringT().Format(
            "0x%08X\t%s\n", CQoFpCommon::FileNameToId(file.first.c_str()), file.first.c_str());
    EXPECT_EQ(ReadFileText(Out() + ".names"), expected);
    // Nothing but the two files is left beside them.
    size_t entries = 0;
    // Adds 1 for each entry not called "res", so the package and its manifest make 2, and a
    // temporary file left behind would make 3.
    for (const auto& entry : fs::directory_iterator(m_tmp.Path()))
        entries += entry.path().filename() != "res";
    EXPECT_EQ(entries, 2u);
}

TEST_F(QoPackCreate, OutputIsDeterministic)
{
    // The two runs differ only in the output name and the moment they run, so neither may find its
    // way into the package or the manifest.
    ASSERT_TRUE(MakePackage(Out(), Root()));
    ASSERT_TRUE(MakePackage(m_tmp / "again.pak", Root()));
    EXPECT_EQ(ReadFileText(Out()), ReadFileText(m_tmp / "again.pak"));
    EXPECT_EQ(ReadFileText(Out() + ".names"), ReadFileText(m_tmp / "again.pak.names"));
}

TEST_F(QoPackCreate, NamedFoldersSelectTheirFilesOnly)
{
    struct Case {
        std::vector<std::string> folders;
        std::vector<std::string> expected;
    };
    // The folder spellings vary on purpose: a trailing slash, a nested folder, a path through
    // "..", and "." for the whole root. The order given must not matter, as { "ui/", "db" } still
    // lists db first.
    const Case cases[] = {
        { { "db" }, { "db/system.sql" } },
        { { "ui/", "db" }, { "db/system.sql", "ui/Main.lua", "ui/empty.txt" } },
        { { "art/deep" }, { "art/deep/er/blob.bin" } },
        { { "ui", "ui/../ui" }, { "ui/Main.lua", "ui/empty.txt" } }, // named twice, stored once
        { { "." }, { "art/deep/er/blob.bin", "db/system.sql", "top.ini", "ui/Main.lua", "ui/empty.txt" } },
    };
    for (const Case& c : cases) {
        // Every round writes to the same output, so this also relies on create replacing an
        // existing package in full.
        ASSERT_TRUE(MakePackage(Out(), Root(), c.folders)) << c.folders[0];
        std::map<std::string, std::string> chosen;
        // at() throws for a path the fixture does not hold, so a typing error in the table cannot
        // pass as an empty file.
        for (const std::string& path : c.expected)
            chosen[path] = m_files.at(path);
        EXPECT_EQ(Listing(Out()), ExpectedListing(chosen)) << c.folders[0];
    }
}

TEST_F(QoPackCreate, RefusesFoldersThatAreNotInsideTheRoot)
{
    // The folder has to exist, so that its refusal is about where it lies and not about being
    // missing.
    fs::create_directories(m_tmp / "elsewhere");
    // One link leads to a folder inside the root and the other outside; both are refused, so being
    // a link is enough, wherever it points.
    fs::create_directory_symlink(Root() + "/db", Root() + "/dblink");
    fs::create_directory_symlink(m_tmp / "elsewhere", Root() + "/away");
    const struct {
        const char* folder;
        const char* message;
    } cases[] = {
        { "..", "folder .. is outside the root" },
        { "ui/../../elsewhere", "folder ui/../../elsewhere is outside the root" },
        { "/tmp", "folder /tmp is outside the root" },
        { "missing", "folder missing does not exist in the root" },
        { "top.ini", "folder top.ini is not a folder inside the root" },
        { "dblink", "folder dblink is not a folder inside the root" },
        { "away", "folder away is not a folder inside the root" },
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunQoPack({ "create", Out(), Root(), c.folder });
        EXPECT_EQ(run.status, 1) << c.folder;
        EXPECT_EQ(run.err.rfind(std::string("qopack: create: ") + c.message, 0), 0u) << run.err;
        // No round in this test may succeed, so the output must be absent after each one, not just
        // after the last.
        EXPECT_FALSE(fs::exists(Out())) << c.folder;
    }
}

TEST_F(QoPackCreate, RefusesAnOutputInsideTheRoot)
{
    // A second name for the root: "rootlink/x.pak" does not begin with the root's path as text, so
    // the check has to work on resolved paths. The "other/../res" case likewise needs its \"..\"
    // worked out, and the last case is the root itself.
    fs::create_directory_symlink(Root(), m_tmp / "rootlink");
    const std::string cases[] = {
        Root() + "/x.pak",
        Root() + "/db/x.pak",
        m_tmp / "other/../res/ui/x.pak",
        m_tmp / "rootlink/x.pak",
        Root(),
    };
    for (const std::string& out : cases) {
        const ProgramRun run = RunQoPack({ "create", out, Root() });
        EXPECT_EQ(run.status, 1) << out;
        EXPECT_NE(run.err.find("lies inside the root"), std::string::npos) << run.err;
        // One newline means a single message without usage text, since the arguments are well
        // formed and only the location is wrong.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // The root holds exactly what the fixture wrote.
    size_t files = 0;
    // Symbolic links to folders are not entered by this iterator by default. Each regular file
    // adds 1, so a package or partial file written into the root would raise the count above the
    // fixture's five.
    for (const auto& entry : fs::recursive_directory_iterator(Root()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, m_files.size());
}

TEST_F(QoPackCreate, NeverFollowsSymbolicLinks)
{
    // A separate temporary folder, so the link targets lie outside the root and outside the folder
    // around it.
    TempDir outside;
    ASSERT_TRUE(
        WriteFiles(outside.Path(), { { "secret.txt", "outside bytes" }, { "dir/more.txt", "more" } }));
    fs::create_symlink(outside / "secret.txt", Root() + "/leak.txt");
    fs::create_directory_symlink(outside / "dir", Root() + "/ui/leakdir");
    fs::create_symlink(Root() + "/top.ini", Root() + "/inner.ini"); // inside the root: skipped as well
    // This link leads back to the root, so a walk that followed it would descend through
    // db/loop/db/loop without end.
    fs::create_directory_symlink(Root(), Root() + "/db/loop");

    const ProgramRun run = RunQoPack({ "create", Out(), Root() });
    ASSERT_EQ(run.status, 0) << run.err;
    // Links are skipped with a notice, not treated as errors: the listing must equal that of a
    // root without them.
    EXPECT_EQ(Listing(Out()), ExpectedListing(m_files));
    for (const char* link : { "leak.txt", "ui/leakdir", "inner.ini", "db/loop" })
        EXPECT_NE(run.err.find(std::string("qopack: create: skipping symbolic link ") + link + "\n"),
            std::string::npos)
            << run.err;
    // Asks for the paths the linked content would have been stored under, had it been followed.
    for (const char* path : { "leak.txt", "ui/leakdir/more.txt", "inner.ini" })
        EXPECT_EQ(RunQoPack({ "cat", Out(), path }).status, 1) << path;
}

TEST_F(QoPackCreate, PathsWithTheSameIdAreAnErrorNamingBoth)
{
    ASSERT_TRUE(MakePackage(Out(), Root()));
    const std::string before = ReadFileText(Out());
    // On a case-sensitive file system this is a second file beside ui/Main.lua, but hashing lowers
    // the case, so both paths get one id and a lookup could not tell them apart.
    ASSERT_TRUE(WriteFiles(Root(), { { "UI/main.lua", "another" } }));

    const ProgramRun run = RunQoPack({ "create", Out(), Root() });
    EXPECT_EQ(run.status, 1);
    // The names appear in byte order, "UI" before "ui", which keeps the message the same whatever
    // order the file system lists them in.
    EXPECT_EQ(run.err,
        StringT().Format("qopack: create: UI/main.lua and ui/Main.lua have the same id 0x%08X\n",
            CQoFpCommon::FileNameToId("ui/main.lua")));
    // The package from before is left as it was.
    EXPECT_EQ(ReadFileText(Out()), before);
}

TEST_F(QoPackCreate, EmptyRootGivesAnEmptyPackage)
{
    TempDir empty;
    ASSERT_TRUE(MakePackage(Out(), empty.Path()));
    const std::string bytes = ReadFileText(Out());
    // The explicit length is needed because the text contains NUL bytes and would otherwise end
    // after "QPK1". The last four bytes hold 12, low byte first, equal to the size of the whole
    // package when it has no files.
    EXPECT_EQ(bytes, std::string("QPK1\0\0\0\0\x0c\0\0\0", 12));
    EXPECT_EQ(Listing(Out()), "");
    EXPECT_EQ(RunQoPack({ "verify", Out() }).status, 0);
}

TEST_F(QoPackCreate, MissingRootFailsWithOneLine)
{
    // An absent root is an error, unlike an empty one, and it must be found before any output is
    // created.
    const ProgramRun run = RunQoPack({ "create", Out(), m_tmp / "nothere" });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "qopack: create: root " + (m_tmp / "nothere") + " is not a folder\n");
    EXPECT_FALSE(fs::exists(Out()));
}

} // namespace
