// Mounting and unmounting packages; the manager's life.
#include "FileAccessFixture.h"
#include "IQoMemery.h"
#include "LeakScope.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "QoFileAccess.h"
#include "QoPackageMgr.h"

#include <filesystem>
#include <string>

namespace {

// Needs a living manager. After QoPackagesClose(nullptr) there is none, and tests ask HasSingleton
// instead.
unsigned Mounted()
{
    return CQoPackageMgr::GetSingleton()->GetPackageCount();
}

// Counts this process's open descriptors through Linux's /proc. Listing the folder opens a
// descriptor of its own, which is counted as well, so only the difference between two calls means
// anything.
size_t OpenDescriptors()
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST_F(FileAccessTest, PackageListIsReadWordByWord)
{
    ASSERT_TRUE(PackBuilder().Add("ui/a.txt", "ui").Write(m_res + "ui.pak"));
    ASSERT_TRUE(PackBuilder().Add("db/a.txt", "db").Write(m_res + "db.pak"));
    // Spaces, tabs and line ends all separate names. The missing package is skipped without
    // stopping the list, and the second ui.pak adds nothing, which leaves two mounted.
    ASSERT_TRUE(WriteFileText(m_res + "ini/data.ini", "  ui.pak\tmissing.pak\r\n\n db.pak ui.pak"));
    ASSERT_EQ(QoPackagesInit(m_res.c_str(), m_patch.c_str()), 0u);
    EXPECT_EQ(Mounted(), 2u);
    EXPECT_EQ(QoFReadAll("ui/a.txt"), "ui");
    EXPECT_EQ(QoFReadAll("db/a.txt"), "db");
}

TEST_F(FileAccessTest, OpenPackageResults)
{
    Mount({ { "ui.pak", PackBuilder().Add("ui/a.txt", "ui") } });
    // A negative entry count makes the package unreadable, although the file itself opens.
    ASSERT_TRUE(WriteFileText(m_res + "bad.pak", RawPackage(-1, 12)));
    const struct {
        const char* name;
        unsigned result;
    } cases[] = {
        { "ui.pak", QOR_OK },
        { "/ui.pak", QOR_OK },
        { "ui", QOR_PARAM },
        { "", QOR_PARAM },
        { nullptr, QOR_PARAM },
        { "///", QOR_PARAM },
        { "missing.pak", QOR_OPEN },
        { "bad.pak", QOR_READ },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QoPackagesOpen(c.name), c.result) << (c.name ? c.name : "null");
        // The count stays at 1 for the successes too: opening a mounted package again returns
        // QOR_OK without a second mount.
        EXPECT_EQ(Mounted(), 1u) << (c.name ? c.name : "null");
    }
}

// An empty package reads nothing, so where its index would lie does not
// matter; mounted, it routes its folder's loose files as any package does.
TEST_F(FileAccessTest, EmptyPackageMountsWhateverItsIndexOffsetSays)
{
    ASSERT_TRUE(WriteFileText(m_res + "ui.pak", RawPackage(0, 0xFFFFFFF0u)));
    ASSERT_TRUE(WriteFileText(m_res + "ini/data.ini", "ui.pak\n"));
    ASSERT_EQ(QoPackagesInit(m_res.c_str(), m_patch.c_str()), 0u);
    EXPECT_EQ(Mounted(), 1u);
    // Written after mounting and still found, so loose files are looked up on disk when asked for.
    WriteLoose(m_patch, "ui/new.txt", "patched");
    EXPECT_EQ(QoFCheck("ui/new.txt", QOFT_ANY), 1);
    EXPECT_EQ(QoFReadAll("ui/new.txt"), "patched");
    EXPECT_EQ(QoFCheck("ui/missing.txt", QOFT_ANY), 0);
}

TEST_F(FileAccessTest, StemIsComparedAsWrittenIdsAsLowered)
{
    Mount({ { "UI.pak", PackBuilder().Add("ui/a.txt", "ui") } });
    EXPECT_EQ(QoFReadAll("ui/a.txt"), "ui");
    // Mounted under the id of "ui"; the duplicate check hashes "UI" unlowered.
    EXPECT_EQ(QoPackagesOpen("UI.pak"), QOR_OK);
    // The same file is now mounted twice, because the check looked for "UI" and the first mount is
    // listed under "ui".
    EXPECT_EQ(Mounted(), 2u);
    // Closing hashes the stem as written as well, so "UI" matches neither mount.
    QoPackagesClose("UI.pak");
    EXPECT_EQ(Mounted(), 2u);
    // Only the stem counts, not the extension: "ui" matches both mounts and closes them together.
    QoPackagesClose("ui.other");
    EXPECT_EQ(Mounted(), 0u);
}

TEST_F(FileAccessTest, CloseByNameTakesItsHandlesAlong)
{
    Mount({ { "ui.pak", PackBuilder().Add("ui/a.txt", "ui") },
        { "db.pak", PackBuilder().Add("db/a.txt", "db") } });
    WriteLoose(m_patch, "db/loose.txt", "loose");
    // Taken after mounting, so the streams of both packages are already in the count.
    const size_t descriptors = OpenDescriptors();
    LeakScope tracked;
    void* uiHandle = nullptr;
    void* dbPacked = nullptr;
    void* dbLoose = nullptr;
    ASSERT_EQ(QoFOpen("ui/a.txt", uiHandle), QOR_OK);
    ASSERT_EQ(QoFOpen("db/a.txt", dbPacked), QOR_OK);
    ASSERT_EQ(QoFOpen("db/loose.txt", dbLoose), QOR_OK);
    // Only the loose file adds a descriptor. The packaged handles read through the stream their
    // package holds open.
    EXPECT_EQ(OpenDescriptors(), descriptors + 1);
    EXPECT_EQ(tracked.LiveFrom("QoPackage/src/QoFile"), 3u);

    // A name without an extension yields no stem, so nothing is closed.
    QoPackagesClose("db");
    EXPECT_EQ(Mounted(), 2u);
    // This also frees dbPacked and dbLoose, which must not be used or closed afterwards.
    QoPackagesClose("db.pak");
    EXPECT_EQ(Mounted(), 1u);
    EXPECT_EQ(QoFCheck("db/a.txt", QOFT_ANY), 0);
    // The db package's two handles and its stream are gone; ui's handle reads on.
    EXPECT_EQ(tracked.LiveFrom("QoPackage/src/QoFile"), 1u);
    // The count was one above the start. The loose file and the package's stream take two away,
    // which leaves one below.
    EXPECT_EQ(OpenDescriptors(), descriptors - 1);
    char buffer[2] = {};
    EXPECT_EQ(QoFRead(buffer, 1, 2, uiHandle), 2);
    EXPECT_EQ(std::string(buffer, 2), "ui");
}

TEST_F(FileAccessTest, CloseAllReleasesEverything)
{
    // Has to begin before Mount, so that the manager's and the packages' own allocations are
    // tracked too.
    LeakScope tracked;
    Mount({ { "ui.pak", PackBuilder().Add("ui/a.txt", "ui") },
        { "db.pak", PackBuilder().Add("db/a.txt", "db") } });
    void* handle = nullptr;
    ASSERT_EQ(QoFOpen("db/a.txt", handle), QOR_OK);
    EXPECT_GT(tracked.LiveUnder("QoPackage/"), 0u);
    EXPECT_EQ(tracked.LiveFrom("include/TSingleton"), 1u);

    // Null closes every package and the manager with them. The handle still open goes along and is
    // dead from here on.
    QoPackagesClose(nullptr);
    EXPECT_FALSE(CQoPackageMgr::HasSingleton());
    EXPECT_EQ(tracked.LiveUnder("QoPackage/"), 0u);
    EXPECT_EQ(tracked.LiveFrom("include/TSingleton"), 0u);
}

TEST_F(FileAccessTest, BeforeInitEveryCallLogsTheMissingManager)
{
    LogCapture log;
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(QoFOpen("ui/a.txt", handle), QOR_NOTFOUND);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(QoFCheck("ui/a.txt", QOFT_ANY), 0);
    EXPECT_EQ(QoPackagesOpen("ui.pak"), QOR_NOTFOUND);
    EXPECT_EQ(QoFReadAll("ui/a.txt"), "");
    // Without this check the loop below would pass on an empty log.
    ASSERT_FALSE(log.Lines().empty());
    for (const std::string& line : log.Lines())
        EXPECT_TRUE(MatchesWithLineNumber(line, kSingletonMissing)) << line;
}

TEST_F(FileAccessTest, SecondInitKeepsTheManagerAndMountsMore)
{
    Mount({ { "ui.pak", PackBuilder().Add("ui/a.txt", "ui") } });
    CQoPackageMgr* first = CQoPackageMgr::GetSingleton();
    TempDir other;
    std::filesystem::create_directories(other / "ini");
    ASSERT_TRUE(PackBuilder().Add("db/a.txt", "db").Write(other / "db.pak"));
    // The list also names ui.pak, which this folder does not hold. The package of that name
    // mounted earlier stays in place and is still read below.
    ASSERT_TRUE(WriteFileText(other / "ini/data.ini", "db.pak ui.pak"));
    LogCapture log;
    // The second call returns 0 although it logs the assertion: the existing manager is kept and
    // takes on the new list.
    EXPECT_EQ(QoPackagesInit(other.Path().c_str(), m_patch.c_str()), 0u);
    EXPECT_TRUE(log.Contains("*ASSERT(!s_singleton) in "));
    EXPECT_EQ(CQoPackageMgr::GetSingleton(), first);
    EXPECT_EQ(Mounted(), 2u);
    EXPECT_EQ(QoFReadAll("db/a.txt"), "db");
    EXPECT_EQ(QoFReadAll("ui/a.txt"), "ui");
}

TEST_F(FileAccessTest, InitWithoutMemoryAnswersNoMemory)
{
    IQoMemery::ReleaseInstance();
    // EXPECT and not ASSERT, so that a failure still gets to the line that creates the memory
    // instance again for whatever runs next.
    EXPECT_EQ(QoPackagesInit(m_res.c_str(), m_patch.c_str()), static_cast<unsigned>(QOR_NOMEMORY));
    EXPECT_FALSE(CQoPackageMgr::HasSingleton());
    ASSERT_TRUE(IQoMemery::CreateInstance("Test"));
}

} // namespace
