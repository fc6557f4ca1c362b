// Where a path is looked for: patch folder, resource folder, package; which
// package a path is routed to.
#include "FileAccessFixture.h"
#include "QoFileAccess.h"
#include "QoFpCommon.h"

#include <filesystem>
#include <string>

namespace {

// A path of the package "ui" exactly `length` bytes long, in folders of 200
// bytes (a file system takes at most 255 a name).
std::string LongPath(size_t length)
{
    std::string path = "ui/";
    while (length - path.size() > 210)
        path.append(199, 'd').append("/");
    path.append(length - path.size() - 4, 'f');
    return path + ".txt";
}

// The same path with a leading separator, backslashes and a run of three
// separators.
std::string Untidy(const std::string& path)
{
    std::string untidy = "/" + path;
    for (char& c : untidy)
        c = c == '/' ? '\\' : c;
    return untidy.insert(untidy.find('\\', 1), "\\/");
}

// Paths short enough for the checks' stack buffers and paths past them (the
// tidied path, or the folder and path together) are found alike, written
// tidy or not. Only a path's first 256 tidied bytes name its entry, so one
// long path is packaged.
TEST_F(FileAccessTest, LongPathsAreCheckedLikeShortOnes)
{
    const std::string packed = LongPath(1500);
    Mount({ { "ui.pak", PackBuilder().Add(packed, "packed") } });
    for (const std::string& asked : { packed, Untidy(packed) }) {
        EXPECT_EQ(QoFCheck(asked.c_str(), QOFT_PACK), 1);
        EXPECT_EQ(QoFCheck(asked.c_str(), QOFT_UNPACK), 0);
        EXPECT_EQ(QoFCheck(asked.c_str(), QOFT_ANY), 1);
        unsigned result = 99;
        EXPECT_EQ(Dump(asked.c_str(), &result), "packed");
        EXPECT_EQ(result, QOR_OK);
    }
    const size_t lengths[] = { 40, 1000, 1023, 1024, 1400 };
    for (size_t length : lengths) {
        const std::string path = LongPath(length);
        ASSERT_EQ(path.size(), length);
        WriteLoose(length % 2 ? m_res : m_patch, path, "loose");
        for (const std::string& asked : { path, Untidy(path) }) {
            EXPECT_EQ(QoFCheck(asked.c_str(), QOFT_UNPACK), 1) << length;
            EXPECT_EQ(QoFCheck(asked.c_str(), QOFT_ANY), 1) << length;
            EXPECT_EQ(QoFCheck((asked + "x").c_str(), QOFT_UNPACK), 0) << length;
        }
    }
}

TEST_F(FileAccessTest, PatchCopyThenResourceCopyThenPackage)
{
    Mount({ { "ui.pak", PackBuilder().Add("ui/a.txt", "packaged") } });
    WriteLoose(m_res, "ui/a.txt", "resource copy");
    WriteLoose(m_patch, "ui/a.txt", "patched");

    const struct {
        const char* removed;
        const char* served;
        int loose;
    } steps[] = {
        { nullptr, "patched", 1 },
        { "patch", "resource copy", 1 },
        { "res", "packaged", 0 },
    };
    for (const auto& step : steps) {
        if (step.removed)
            std::filesystem::remove((step.removed == std::string("patch") ? m_patch : m_res) + "ui/a.txt");
        unsigned result = 99;
        EXPECT_EQ(Dump("ui/a.txt", &result), step.served);
        EXPECT_EQ(result, QOR_OK);
        EXPECT_EQ(QoFReadAll("ui\\a.txt"), step.served);
        EXPECT_EQ(QoFCheck("ui/a.txt", QOFT_UNPACK), step.loose);
        EXPECT_EQ(QoFCheck("ui/a.txt", QOFT_PACK), 1);
        EXPECT_EQ(QoFCheck("ui/a.txt", QOFT_ANY), 1);
    }
    EXPECT_EQ(QoFCheck("ui/a.txt", static_cast<QOFILETYPE>(3)), 0);
}

TEST_F(FileAccessTest, FolderNamedLikeTheFileIsNotALooseFile)
{
    Mount({ { "ui.pak", PackBuilder().Add("ui/a.txt", "packaged") } });
    std::filesystem::create_directories(m_patch + "ui/a.txt");
    std::filesystem::create_directories(m_res + "ui/a.txt");
    unsigned result = 99;
    EXPECT_EQ(Dump("ui/a.txt", &result), "packaged");
    EXPECT_EQ(QoFReadAll("ui/a.txt"), "packaged");
    EXPECT_EQ(QoFCheck("ui/a.txt", QOFT_UNPACK), 0);
}

TEST_F(FileAccessTest, FirstFolderNamesThePackage)
{
    // Both packages hold the path; only the one it names is asked. The db
    // package's extension is not .pak, and its file is stored in lower case.
    Mount({ { "ui.pak", PackBuilder().Add("db/system.sql", "ui's copy") },
        { "db.dat", PackBuilder().Add("db/system.sql", "db's copy") } });
    unsigned result = 99;
    EXPECT_EQ(Dump("db/System.sql", &result), "db's copy");
    EXPECT_EQ(Dump("/db//System.SQL", &result), "db's copy");
    EXPECT_EQ(QoFReadAll("db\\SYSTEM.sql"), "db's copy");
    // The folder is matched as written, so an upper-case folder names no
    // package and the path goes to the first one.
    EXPECT_EQ(Dump("DB/System.sql", &result), "ui's copy");
    EXPECT_EQ(QoFCheck("db/System.sql", QOFT_PACK), 1);
    EXPECT_EQ(QoFCheck("DB/System.sql", QOFT_PACK), 0);
}

TEST_F(FileAccessTest, UnnamedPackageFallsBackToTheFirstButCheckSaysNo)
{
    Mount({ { "first.pak", PackBuilder().Add("readme.txt", "top").Add("zz/x.txt", "stray") },
        { "second.pak", PackBuilder().Add("other.txt", "second's") } });
    for (const char* path : { "readme.txt", "/readme.txt", "zz/x.txt" }) {
        void* handle = nullptr;
        EXPECT_EQ(QoFOpen(path, handle), QOR_OK) << path;
        EXPECT_NE(handle, nullptr);
        EXPECT_EQ(QoFClose(handle), 0);
        EXPECT_NE(QoFReadAll(path), "") << path;
        EXPECT_EQ(QoFCheck(path, QOFT_ANY), 0) << path;
        EXPECT_EQ(QoFCheck(path, QOFT_PACK), 0) << path;
    }
    // Only the first package is a fallback.
    unsigned result = 99;
    EXPECT_EQ(Dump("other.txt", &result), "");
    EXPECT_EQ(result, QOR_NOTFOUND);
    // A loose file without a folder part is also found through the first package.
    WriteLoose(m_patch, "loose.txt", "loose");
    EXPECT_EQ(Dump("loose.txt", &result), "loose");
    EXPECT_EQ(QoFCheck("loose.txt", QOFT_UNPACK), 0);
}

TEST_F(FileAccessTest, WithoutPackageListNothingIsFoundEvenLoose)
{
    WriteLoose(m_res, "ui/a.txt", "resource copy");
    WriteLoose(m_patch, "ui/a.txt", "patched");
    ASSERT_EQ(QoPackagesInit(m_res.c_str(), m_patch.c_str()), 0u);
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(QoFOpen("ui/a.txt", handle), QOR_NOTFOUND);
    EXPECT_EQ(handle, nullptr);
    unsigned result = 99;
    EXPECT_EQ(Dump("ui/a.txt", &result), "");
    EXPECT_EQ(result, QOR_NOTFOUND);
    EXPECT_EQ(QoFCheck("ui/a.txt", QOFT_ANY), 0);
    EXPECT_EQ(QoFReadAll("ui/a.txt"), "");
}

TEST_F(FileAccessTest, DumpResults)
{
    Mount({ { "ui.pak",
        PackBuilder()
            .Add("ui/empty.txt", "")
            .Add("ui/a.txt", "bytes")
            .AddEntry(CQoFpCommon::FileNameToId("ui/past.txt"), 12, 0xFFFFFFF0u) } });
    const struct {
        const char* path;
        unsigned result;
        const char* bytes;
    } cases[] = {
        { "ui/a.txt", QOR_OK, "bytes" },
        { "ui/empty.txt", QOR_OK, "" },
        { "ui/missing.txt", QOR_NOTFOUND, "" },
        // A damaged entry is refused before its size is allocated.
        { "ui/past.txt", QOR_READ, "" },
        { "", QOR_PARAM, "" },
        { nullptr, QOR_PARAM, "" },
    };
    for (const auto& c : cases) {
        unsigned result = 99;
        EXPECT_EQ(Dump(c.path, &result), c.bytes) << (c.path ? c.path : "null");
        EXPECT_EQ(result, c.result) << (c.path ? c.path : "null");
    }
    void* buffer = nullptr;
    unsigned size = 99;
    ASSERT_EQ(QoFDump("ui/empty.txt", buffer, size), QOR_OK);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(QoFUndump(buffer), 0u);
    EXPECT_EQ(QoFUndump(nullptr), 0u);
    // The loose copy of an empty file loads the same way.
    WriteLoose(m_patch, "ui/empty.txt", "");
    size = 99;
    ASSERT_EQ(QoFDump("ui/empty.txt", buffer, size), QOR_OK);
    EXPECT_EQ(size, 0u);
    QoFUndump(buffer);
    EXPECT_EQ(QoFReadAll("ui/empty.txt"), "");
}

} // namespace
