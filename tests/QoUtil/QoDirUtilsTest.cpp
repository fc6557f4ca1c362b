/*
 * Checks the CQoDirUtils file and folder calls against a real file system. A test builds its tree
 * with MakeFile inside a TempDir of its own and runs the call. Where the disk should have changed,
 * it looks there through std::filesystem, ReadFileText or TreeOf, not through the class under
 * test. Listings are compared as sets, because the system gives no fixed order within a folder.
 * The rename tests also pin what is left of source and target, after success and after failure.
 */
#include "QoDirUtils.h"

#include "TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Missing parent folders are made first, so a test can name a deep path in one call. A failed
// assertion in here returns from this helper alone: the test is marked failed but carries on.
void MakeFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(WriteFileText(path, text));
}

// Every path below `root`, relative to it, folders marked with a trailing '/'.
std::set<std::string> TreeOf(const std::string& root)
{
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(entry.path(), root).string();
        // is_directory() follows links, so without the second check a link to a folder would be
        // marked as a folder.
        if (entry.is_directory() && !entry.is_symlink())
            rel += '/';
        paths.insert(rel);
    }
    return paths;
}

// Restores the working folder a test changed.
class WorkingFolder {
public:
    // The old folder is stored in the initializer list, before the body switches, so the
    // destructor has the right place to go back to.
    explicit WorkingFolder(const std::string& folder)
        : m_previous(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~WorkingFolder() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

} // namespace

TEST(QoDirUtils, DirStatIgnoresOneTrailingSeparator)
{
    TempDir dir;
    fs::create_directories(dir / "a/b");
    MakeFile(dir / "file", "x");
    struct Case {
        std::string path;
        bool folder;
    };
    // A backslash is an ordinary name character on POSIX, so "a/b\" is found only if DirStat cuts
    // it off like a slash. A plain file stays false with or without the separator.
    const Case cases[] = {
        { dir / "a/b", true },
        { dir / "a/b/", true },
        { dir / "a/b\\", true },
        { dir / "file", false },
        { dir / "file/", false },
        { dir / "missing", false },
        { dir / "missing/", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CQoDirUtils::DirStat(c.path), c.folder) << c.path;
}

TEST(QoDirUtils, FileStatReportsSizeOrLeavesItAlone)
{
    TempDir dir;
    MakeFile(dir / "five", "12345");
    // 777 matches no real size here, so a failed call that wrote to the variable would show.
    unsigned size = 777;
    EXPECT_FALSE(CQoDirUtils::FileStat(dir / "missing", size));
    EXPECT_EQ(size, 777u);
    EXPECT_TRUE(CQoDirUtils::FileStat(dir / "five", size));
    EXPECT_EQ(size, 5u);
    // A folder counts as found too. Its size is up to the file system and is therefore not
    // compared.
    EXPECT_TRUE(CQoDirUtils::FileStat(dir.Path(), size));
}

TEST(QoDirUtils, MakeRemoveAndDelete)
{
    TempDir dir;
    // MkDir makes one level only: a missing parent is a failure, and so is a folder that already
    // exists.
    EXPECT_FALSE(CQoDirUtils::MkDir(dir / "no/parent"));
    ASSERT_TRUE(CQoDirUtils::MkDir(dir / "made"));
    EXPECT_FALSE(CQoDirUtils::MkDir(dir / "made"));
    struct stat info;
    ASSERT_EQ(stat((dir / "made").c_str(), &info), 0);
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // expected mode is 0775 & ~022 = 0755.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0775u & ~mask);

    MakeFile(dir / "made/inside", "x");
    // A folder that still holds a file resists RmDir, and DelFile refuses folders. Once the file
    // is gone the same RmDir succeeds.
    EXPECT_FALSE(CQoDirUtils::RmDir(dir / "made"));
    EXPECT_FALSE(CQoDirUtils::DelFile(dir / "made"));
    EXPECT_TRUE(CQoDirUtils::DelFile(dir / "made/inside"));
    EXPECT_FALSE(CQoDirUtils::DelFile(dir / "made/inside"));
    EXPECT_TRUE(CQoDirUtils::RmDir(dir / "made"));
    EXPECT_FALSE(fs::exists(dir / "made"));
}

TEST(QoDirUtils, PathReaderListsOneFolder)
{
    TempDir dir;
    MakeFile(dir / "d/f", "x");
    fs::create_directories(dir / "d/sub");
    CQoDirUtils::CPathReader reader(dir / "d");
    std::set<std::string> files;
    std::set<std::string> folders;
    StringT entry;
    bool isFile = false;
    int skipped = 0;
    // A true result with an empty entry means "nothing to use here, go on", so callers have to
    // test for it before using the path.
    while (reader.GetOneFile(entry, isFile)) {
        if (entry.empty())
            ++skipped;
        else
            (isFile ? files : folders).insert(entry);
    }
    // The folder has two real entries; the two empty results match the "." and ".." that a POSIX
    // folder listing also returns.
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(files, std::set<std::string> { dir / "d/f" });
    EXPECT_EQ(folders, std::set<std::string> { dir / "d/sub" });
    // Asking again after the end is allowed: it stays false and leaves the entry empty.
    EXPECT_FALSE(reader.GetOneFile(entry, isFile));
    EXPECT_TRUE(entry.empty());

    CQoDirUtils::CPathReader missing(dir / "missing/");
    EXPECT_FALSE(missing.GetOneFile(entry, isFile));
}

// A folder's own entries come before the contents of its subfolders, and each
// subfolder's whole subtree before the next subfolder's.
TEST(QoDirUtils, GetFileNameOrder)
{
    TempDir dir;
    const std::string root = dir / "root";
    MakeFile(root + "/top.txt", "x");
    MakeFile(root + "/one/a.txt", "x");
    MakeFile(root + "/one/deep/b.txt", "x");
    MakeFile(root + "/two/c.txt", "x");
    fs::create_directories(root + "/two/empty");

    // An entry put in beforehand shows that GetFileName appends to the list and does not clear it.
    std::vector<StringT> listed { "kept" };
    ASSERT_TRUE(CQoDirUtils::GetFileName(listed, root));
    ASSERT_EQ(listed.front(), "kept");
    listed.erase(listed.begin());

    std::set<std::string> expected;
    for (const char* rel :
        { "top.txt", "one", "one/a.txt", "one/deep", "one/deep/b.txt", "two", "two/c.txt", "two/empty" })
        expected.insert(root + "/" + rel);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
    // The set comparison hides duplicates, the equal count rules them out. It also keeps the index
    // arithmetic below inside the list.
    ASSERT_EQ(listed.size(), expected.size());

    // Cut the listing into the runs the order promises: the three top-level
    // entries, then per subfolder (in listed order) its own entries followed by
    // its subfolders' runs.
    auto slice = [&](size_t begin, size_t count) {
        std::set<std::string> run;
        for (size_t i = begin; i < begin + count; ++i)
            run.insert(listed[i].substr(root.size() + 1));
        return run;
    };
    using Run = std::set<std::string>;
    const Run oneRuns[] = { { "one/a.txt", "one/deep" }, { "one/deep/b.txt" } };
    const Run twoRuns[] = { { "two/c.txt", "two/empty" } };
    EXPECT_EQ(slice(0, 3), (Run { "top.txt", "one", "two" }));
    // Which subfolder is listed first depends on the file system, so the expected runs are
    // arranged to suit what was found.
    const bool oneFirst = std::find(listed.begin(), listed.end(), root + "/one")
        < std::find(listed.begin(), listed.end(), root + "/two");
    std::vector<Run> runs;
    if (oneFirst) {
        runs = { oneRuns[0], oneRuns[1], twoRuns[0] };
    } else {
        runs = { twoRuns[0], oneRuns[0], oneRuns[1] };
    }
    // The first three places are the top-level entries. With "one" first, the runs start at 3, 5
    // and 6 and end at 8, the size of the listing.
    size_t at = 3;
    for (const Run& run : runs) {
        EXPECT_EQ(slice(at, run.size()), run);
        at += run.size();
    }

    // A missing folder is not an error for GetFileName: it reports success and adds nothing.
    std::vector<StringT> none;
    EXPECT_TRUE(CQoDirUtils::GetFileName(none, dir / "missing"));
    EXPECT_TRUE(none.empty());
}

TEST(QoDirUtils, ClrContentEmptiesButKeepsTheFolder)
{
    TempDir dir;
    const std::string root = dir / "patch/";
    MakeFile(root + "a.txt", "x");
    MakeFile(root + "sub/b.txt", "x");
    MakeFile(root + "sub/deeper/c.txt", "x");
    fs::create_directories(root + "sub/emptied");
    // Nested files, a nested folder and an empty one must go, while the root itself has to
    // survive.
    EXPECT_TRUE(CQoDirUtils::ClrContent(root));
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_TRUE(fs::is_empty(root));
}

// A link inside the folder goes, what it points at stays.
TEST(QoDirUtils, ClrContentDoesNotFollowLinks)
{
    TempDir dir;
    MakeFile(dir / "outside/precious.txt", "keep");
    MakeFile(dir / "patch/a.txt", "x");
    fs::create_directory_symlink(dir / "outside", dir / "patch/link");
    EXPECT_TRUE(CQoDirUtils::ClrContent(dir / "patch"));
    EXPECT_TRUE(fs::is_empty(dir / "patch"));
    EXPECT_EQ(ReadFileText(dir / "outside/precious.txt"), "keep");
}

TEST(QoDirUtils, RenameFolderMergesIntoTarget)
{
    TempDir dir;
    const std::string from = dir / "download/";
    const std::string to = dir / "patch/";
    MakeFile(from + "same.txt", "new");
    MakeFile(from + "sub/b.txt", "b");
    MakeFile(from + "sub/deep/c.txt", "c");
    MakeFile(to + "same.txt", "old");
    MakeFile(to + "keep.txt", "kept");
    MakeFile(to + "sub/other.txt", "other");

    // "same.txt" and "sub" exist on both sides: the file is replaced, the folder is merged and
    // keeps "other.txt". "sub/deep" is missing in the target and has to be made on the way.
    EXPECT_TRUE(CQoDirUtils::Rename(from, to));
    EXPECT_EQ(TreeOf(to),
        (std::set<std::string> {
            "same.txt", "keep.txt", "sub/", "sub/other.txt", "sub/b.txt", "sub/deep/", "sub/deep/c.txt" }));
    EXPECT_EQ(ReadFileText(to + "same.txt"), "new");
    EXPECT_EQ(ReadFileText(to + "keep.txt"), "kept");
    EXPECT_EQ(ReadFileText(to + "sub/deep/c.txt"), "c");
    // The emptied source folders stay.
    EXPECT_EQ(TreeOf(from), (std::set<std::string> { "sub/", "sub/deep/" }));
}

TEST(QoDirUtils, RenameFolderWithoutTrailingSeparators)
{
    TempDir dir;
    MakeFile(dir / "src/x/y.txt", "y");
    // The target folder is made beforehand, since a folder move into a missing one fails, as
    // FailedRenameKeepsTarget shows.
    fs::create_directories(dir / "dst");
    EXPECT_TRUE(CQoDirUtils::Rename(dir / "src", dir / "dst"));
    EXPECT_EQ(ReadFileText(dir / "dst/x/y.txt"), "y");
}

TEST(QoDirUtils, RenameFileReplacesTarget)
{
    TempDir dir;
    MakeFile(dir / "new.bin", "fresh");
    // The old text is longer than the new, so bytes left over from it would show in the
    // comparison.
    MakeFile(dir / "old.bin", "stale and longer");
    EXPECT_TRUE(CQoDirUtils::Rename(dir / "new.bin", dir / "old.bin"));
    EXPECT_EQ(ReadFileText(dir / "old.bin"), "fresh");
    EXPECT_FALSE(fs::exists(dir / "new.bin"));
}

// A move that cannot happen must not cost the target.
TEST(QoDirUtils, FailedRenameKeepsTarget)
{
    TempDir dir;
    MakeFile(dir / "target.bin", "precious");
    EXPECT_FALSE(CQoDirUtils::Rename(dir / "missing.bin", dir / "target.bin"));
    EXPECT_EQ(ReadFileText(dir / "target.bin"), "precious");

    MakeFile(dir / "src/f.txt", "f");
    // The target folder does not exist, so the move fails and the source file must still be in its
    // place.
    EXPECT_FALSE(CQoDirUtils::Rename(dir / "src/", dir / "nowhere/"));
    EXPECT_EQ(ReadFileText(dir / "src/f.txt"), "f");
}

// Only the leading `from` is cut from each entry: a relative source name that
// reappears deeper in the tree keeps its place.
TEST(QoDirUtils, RenameRelativeSourceNamedAgainInside)
{
    TempDir dir;
    MakeFile(dir / "dl/x/dl/f.txt", "f");
    fs::create_directories(dir / "patch");
    // Declared after the TempDir, so it is destroyed first and the process has left the folder
    // before the TempDir goes.
    WorkingFolder here(dir.Path());
    // The file is listed as "dl/x/dl/f.txt". Cutting each "dl/" would give "x/f.txt"; cutting the
    // leading one gives "x/dl/f.txt".
    EXPECT_TRUE(CQoDirUtils::Rename("dl/", "patch/"));
    EXPECT_EQ(ReadFileText(dir / "patch/x/dl/f.txt"), "f");
    EXPECT_EQ(TreeOf(dir / "patch"), (std::set<std::string> { "x/", "x/dl/", "x/dl/f.txt" }));
}
