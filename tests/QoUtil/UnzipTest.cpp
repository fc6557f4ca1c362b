/*
 * Checks QoUnzip, mainly with archives built on the spot by the zip program or Python's zipfile,
 * so both must be installed. A test builds its archive in a temporary folder, extracts it into a
 * separate one and compares the resulting tree, the file contents and the messages printed on
 * standard output. The return value says little: it is 1 when the archive cannot be opened and 0
 * in the other cases here, even when entries are skipped or fail. That is why the tests look at
 * the disk and the printed text as well.
 */
#include "ProgramRun.h"
#include "QoZip.h"
#include "TempDir.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

// The C++ standard fixes the sequence mt19937 yields for a seed, so a failing run can be repeated
// with the same bytes.
std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng() & 0xFF);
    return bytes;
}

// Every path below root, relative, folders ending with '/'.
std::set<std::string> Tree(const std::string& root)
{
    std::set<std::string> paths;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).string();
        // is_directory follows links, so the second check keeps a link to a folder from being
        // marked as a folder.
        if (e.is_directory() && !e.is_symlink())
            rel += '/';
        paths.insert(rel);
    }
    return paths;
}

// Taken before and after an extraction to show that QoUnzip leaves the process in the folder it
// started in. A failing getcwd gives an empty string.
std::string CurrentDir()
{
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) ? buffer : "";
}

// The local time an archive made from a file with this modification time
// records (zip keeps local time at two-second steps).
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm local = {};
    // struct tm counts years from 1900 and months from 0, so 14 March 2011 becomes tm_year 111 and
    // tm_mon 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime find out whether daylight saving time applies on that date, so
    // the result fits the time zone of the machine running the test.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::time_t ModificationTime(const std::string& path)
{
    struct stat st;
    // The -1 for a file that cannot be read differs from the expected time, so an absent file
    // fails the comparison.
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

// An archive made by Info-ZIP from a tree with nested and empty folders.
class UnzipTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string src = m_src.Path();
        fs::create_directories(src + "a/b");
        fs::create_directories(src + "a/empty");
        fs::create_directories(src + "empty");
        ASSERT_TRUE(WriteFileText(src + "top.txt", "top level\n"));
        ASSERT_TRUE(WriteFileText(src + "a/b/deep.bin", m_deep));
        // The explicit length 8 (4 + 1 + 3) keeps the NUL and what follows it; a plain literal
        // would end at "with".
        ASSERT_TRUE(WriteFileText(src + "a/note.txt", std::string("with\0NUL", 8)));
        struct utimbuf times;
        // Set after the content is written, since writing would move the modification time again,
        // and before zip runs, since zip records it.
        times.actime = times.modtime = m_noteTime;
        ASSERT_EQ(0, utime((src + "a/note.txt").c_str(), &times));
        // Run inside the source folder so that the entry names are relative to it. The top-level
        // empty folder is named on its own because nothing else would bring it into the archive.
        const ProgramRun zip = RunProgramIn(src, "zip", { "-q", "-r", m_archive, "top.txt", "a", "empty" });
        ASSERT_EQ(0, zip.status) << zip.err;
    }

    // Compares the complete set of paths, so an extra file fails as surely as an absent one, and
    // an empty folder has to exist too.
    void ExpectExtracted(const std::string& dest) const
    {
        const std::set<std::string> expected
            = { "top.txt", "a/", "a/b/", "a/b/deep.bin", "a/empty/", "a/note.txt", "empty/" };
        EXPECT_EQ(expected, Tree(dest));
        EXPECT_EQ("top level\n", ReadFileText(dest + "top.txt"));
        EXPECT_EQ(m_deep, ReadFileText(dest + "a/b/deep.bin"));
        EXPECT_EQ(std::string("with\0NUL", 8), ReadFileText(dest + "a/note.txt"));
        EXPECT_EQ(m_noteTime, ModificationTime(dest + "a/note.txt"));
    }

    TempDir m_src;
    TempDir m_work;
    // Built from m_work, which must therefore stay declared above it: members are initialised in
    // the order of declaration.
    const std::string m_archive = m_work / "tree.zip";
    // Several copy blocks long, and not compressible.
    const std::string m_deep = RandomBytes(50000, 1);
    // The seconds are even, so rounding to the two-second steps of zip times leaves the value
    // unchanged and it can be compared exactly.
    const std::time_t m_noteTime = LocalTime(2011, 3, 14, 15, 9, 26);
};

TEST_F(UnzipTree, ExtractsNestedAndEmptyFoldersWithTimes)
{
    TempDir dest;
    const std::string cwd = CurrentDir();
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, QoUnzip(m_archive.c_str(), dest.Path().c_str()));
    const std::string printed = testing::internal::GetCapturedStdout();
    ExpectExtracted(dest.Path());
    EXPECT_NE(std::string::npos, printed.find(" extracting: a/b/deep.bin\n"));
    EXPECT_NE(std::string::npos, printed.find("creating directory: empty/\n"));
    EXPECT_EQ(cwd, CurrentDir());
}

TEST_F(UnzipTree, SecondRunOverwritesWithoutAsking)
{
    TempDir dest;
    ASSERT_EQ(0, QoUnzip(m_archive.c_str(), dest.Path().c_str()));
    // One file is now longer than its entry and the other shorter, so the comparison would catch
    // leftover old bytes as well as a file that was not rewritten.
    ASSERT_TRUE(WriteFileText(dest / "top.txt", "changed and much longer than before\n"));
    ASSERT_TRUE(WriteFileText(dest / "a/b/deep.bin", "x"));
    EXPECT_EQ(0, QoUnzip(m_archive.c_str(), dest.Path().c_str()));
    ExpectExtracted(dest.Path());
}

TEST_F(UnzipTree, NameWithoutZipEndingIsRetriedWithIt)
{
    TempDir dest;
    // Drops the 4 characters of ".zip", leaving a name that does not exist as a file.
    const std::string bare = m_archive.substr(0, m_archive.size() - 4);
    EXPECT_EQ(0, QoUnzip(bare.c_str(), dest.Path().c_str()));
    ExpectExtracted(dest.Path());
}

TEST_F(UnzipTree, RetryCutsALongNameTo255Characters)
{
    // The archive's name without ".zip" is exactly 255 characters long; the
    // name asked for goes on past that.
    const std::string base = m_work.Path() + std::string(255 - m_work.Path().size(), 'n');
    ASSERT_EQ(255u, base.size());
    // The full name asked for does not exist, so it is retried: cut to 255 characters, plus
    // ".zip", which is exactly this copy. With a work path of 20 characters, for example, 235
    // times 'n' are added.
    fs::copy_file(m_archive, base + ".zip");
    TempDir dest;
    EXPECT_EQ(0, QoUnzip((base + "-more-than-255").c_str(), dest.Path().c_str()));
    ExpectExtracted(dest.Path());
}

TEST_F(UnzipTree, FolderThatCannotBeEnteredExtractsNothing)
{
    const std::string cwd = CurrentDir();
    const std::string missing = m_work / "missing";
    const std::string file = m_work / "plain";
    ASSERT_TRUE(WriteFileText(file, "not a folder"));
    for (const std::string& folder : { missing, file }) {
        SCOPED_TRACE(folder);
        // The result is 0 although nothing was written, so a caller cannot learn from it that the
        // folder was unusable. The absent folder is not created either.
        EXPECT_EQ(0, QoUnzip(m_archive.c_str(), folder.c_str()));
        EXPECT_FALSE(fs::exists(missing));
        EXPECT_EQ(cwd, CurrentDir());
    }
    // Shows that the entries did not land beside the archive instead.
    EXPECT_EQ(std::set<std::string>({ "tree.zip", "plain" }), Tree(m_work.Path()));
}

TEST(Unzip, ArchiveThatCannotBeOpenedGivesOne)
{
    TempDir dir;
    TempDir dest;
    ASSERT_TRUE(WriteFileText(dir / "text.zip", "this is not a zip archive at all"));
    // The names without an ending go through the retry as well: "text" becomes text.zip, which
    // exists but is no archive, and "missing" finds nothing either time.
    for (const std::string& name : { dir / "missing", dir / "missing.zip", dir / "text.zip", dir / "text" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(1, QoUnzip(name.c_str(), dest.Path().c_str()));
    }
    EXPECT_TRUE(Tree(dest.Path()).empty());
}

TEST(Unzip, SymbolicLinksAreWrittenAsRegularFiles)
{
    TempDir src;
    TempDir work;
    ASSERT_TRUE(WriteFileText(src / "target.txt", "target"));
    // Only the path is stored, as the link's content, because -y makes zip keep the link itself
    // instead of the file it points to.
    ASSERT_EQ(0, symlink("/etc/passwd", (src / "link").c_str()));
    const std::string archive = work / "links.zip";
    const ProgramRun zip = RunProgramIn(src.Path(), "zip", { "-q", "-y", archive, "target.txt", "link" });
    ASSERT_EQ(0, zip.status) << zip.err;
    TempDir dest;
    EXPECT_EQ(0, QoUnzip(archive.c_str(), dest.Path().c_str()));
    struct stat st;
    // lstat looks at the entry itself; stat would follow a link and report a regular file in both
    // cases.
    ASSERT_EQ(0, lstat((dest / "link").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ("/etc/passwd", ReadFileText(dest / "link"));
    EXPECT_EQ("target", ReadFileText(dest / "target.txt"));
}

// Writes an archive with the given entry names (argv[2:]) into argv[1]; each
// entry's content is its own name. Names ending with '/' are folders.
const char* const kPythonZip
    = "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    for name in sys.argv[2:]:\n"
      "        z.writestr(zipfile.ZipInfo(name), b'' if name.endswith('/') else name.encode())\n";

TEST(Unzip, EntriesReachingOutsideTheFolderAreSkipped)
{
    TempDir work;
    const std::string archive = work / "hostile.zip";
    const std::vector<std::string> hostile = { "../evil", "a\\..\\..\\evil", "/abs", "C:/x",
        "sub/../../evil2", "c:\\evil3", "\\rooted", "..", "sub/.." };
    // The five fixed arguments put the first hostile name at index 5. Each hostile name is
    // followed by a harmless entry, which proves that extraction goes on after the skip.
    std::vector<std::string> args = { "python3", "-c", kPythonZip, archive, "good.txt" };
    for (const std::string& name : hostile) {
        args.push_back(name);
        // The number is the entry's own index in args, which keeps the names unique:
        // sub/after-6.txt, sub/after-8.txt and so on.
        args.push_back("sub/after-" + std::to_string(args.size()) + ".txt");
    }
    // Two dots inside a longer name are not a step to the parent folder, so this entry must be
    // extracted.
    args.push_back("dots..name/ok..txt");
    const ProgramRun python = RunProgram(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    ASSERT_EQ(0, python.status) << python.err;

    // One level below the work folder, so that "../evil" would land where the check further down
    // can see it.
    const std::string dest = work / "inner/";
    fs::create_directories(dest);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, QoUnzip(archive.c_str(), dest.c_str()));
    const std::string printed = testing::internal::GetCapturedStdout();

    std::set<std::string> expected = { "good.txt", "sub/", "dots..name/", "dots..name/ok..txt" };
    // Starts at the first hostile name and steps over pairs, taking the harmless partner at i + 1.
    // The last argument has no partner and is already in the set.
    for (std::size_t i = 5; i < args.size() - 1; i += 2)
        expected.insert(args[i + 1]);
    EXPECT_EQ(expected, Tree(dest));
    EXPECT_EQ("good.txt", ReadFileText(dest + "good.txt"));
    // Keeps the plain files directly in the work folder and inner/ itself; a file that escaped by
    // one level would show up as an extra name.
    EXPECT_EQ(std::set<std::string>({ "hostile.zip", "inner/" }), [&] {
        std::set<std::string> top;
        for (const std::string& p : Tree(work.Path()))
            if (p.find('/') == std::string::npos || p == "inner/")
                top.insert(p);
        return top;
    }());
    EXPECT_FALSE(fs::exists("/abs"));
    for (const std::string& name : hostile) {
        SCOPED_TRACE(name);
        // The name has to be printed, so the skip is not silent, but not in the form used for an
        // extracted entry.
        EXPECT_NE(std::string::npos, printed.find(name + "\n"));
        EXPECT_EQ(std::string::npos, printed.find(" extracting: " + name + "\n"));
    }
}

TEST(Unzip, EntryThatCannotBeCreatedIsReportedAndTheRestExtracted)
{
    TempDir work;
    const std::string archive = work / "blocked.zip";
    // The order matters: "blocker" is written as a file first, so the folder needed for the second
    // entry cannot be made, and "after.txt" shows that the run continues.
    const ProgramRun python
        = RunProgram("python3", { "-c", kPythonZip, archive, "blocker", "blocker/inside.txt", "after.txt" });
    ASSERT_EQ(0, python.status) << python.err;
    TempDir dest;
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, QoUnzip(archive.c_str(), dest.Path().c_str()));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("error opening blocker/inside.txt\n"));
    EXPECT_EQ(std::set<std::string>({ "blocker", "after.txt" }), Tree(dest.Path()));
    EXPECT_EQ("after.txt", ReadFileText(dest / "after.txt"));
}

// A zip local file header has 30 bytes and the name follows it, so with the 9 characters of
// first.txt the changed data byte is at offset 39. The entry is stored uncompressed, so only the
// checksum can notice the change.
TEST(Unzip, EntryFailingItsChecksumStopsTheExtraction)
{
    // Stored entries; the first data byte of the first entry is changed.
    const char* const script = "import sys, zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                               "    z.writestr('first.txt', b'first entry data')\n"
                               "    z.writestr('second.txt', b'second')\n"
                               "data = bytearray(open(sys.argv[1], 'rb').read())\n"
                               "data[30 + len('first.txt')] ^= 0xFF\n"
                               "open(sys.argv[1], 'wb').write(data)\n";
    TempDir work;
    const std::string archive = work / "crc.zip";
    const ProgramRun python = RunProgram("python3", { "-c", script, archive });
    ASSERT_EQ(0, python.status) << python.err;
    TempDir dest;
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, QoUnzip(archive.c_str(), dest.Path().c_str()));
    const std::string printed = testing::internal::GetCapturedStdout();
    // The checksum can be judged only once all data of the entry has been read, so the error
    // appears on closing it.
    EXPECT_NE(std::string::npos, printed.find("error -105 with zipfile in unzCloseCurrentFile\n"));
    // Unlike an entry that cannot be created, a damaged one ends the run, and the second entry is
    // not reached.
    EXPECT_FALSE(fs::exists(dest / "second.txt"));
}

} // namespace
