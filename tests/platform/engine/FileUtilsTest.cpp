/*
 * Checks file reads, existence answers and path joining in engine::FileUtils, together with the
 * notifications that failed reads leave behind. The fixture's tests have no delegate and read from
 * a mounted package and a patch folder, while the delegate test answers from an in-memory
 * recorder. FileUtils is a process singleton, so tests that change its settings work inside a
 * FileUtilsScope. The Bytes helpers turn both kinds of read result into strings that can be
 * compared directly.
 */
#include "engine/FileUtils.h"

#include "FileUtilsScope.h"
#include "LeakScope.h"
#include "MountedRes.h"
#include "QoPackFixture.h"
#include "engine/Notification.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string Bytes(const unsigned char* bytes, unsigned long size)
{
    // The explicit size keeps embedded zero bytes. A null pointer becomes "<null>", which keeps a
    // failed read apart from an empty one.
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string("<null>");
}

std::string Bytes(const engine::FileData& data)
{
    return Bytes(data.bytes.get(), data.size);
}

std::string Large()
{
    std::string bytes(300000, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes: index 0 gives 0, while
    // index 256 gives 1792 + 1 = 1793, which narrows to 1. A block read from the wrong offset
    // therefore shows up.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

// Without a delegate: reads go through the file access layer, over a mounted
// resource folder whose one package holds the ui folder.
class FileLayerRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The length of 10 covers "packed" and the four bytes after it; without it the string
        // would end at the zero byte. The line ending would reveal a read that translates text.
        ASSERT_TRUE(m_res.Mount("ui.pak",
            { { "ui/atlas.plist", std::string("packed\0\xff\r\n", 10) }, { "ui/large.bin", Large() },
                { "ui/other.txt", "other" } }));
    }

    engine::FileUtils* files() const { return engine::FileUtils::getInstance(); }

    // Declared before the mount and so destroyed after it, which means notifications are emptied
    // last.
    FileUtilsScope m_scope;
    MountedRes m_res;
};

TEST_F(FileLayerRead, AFileOnlyInsideThePackageReadsWhole)
{
    LeakScope tracked;
    unsigned long size = 0;
    unsigned char* raw = files()->getFileData("ui/atlas.plist", "rb", &size);
    EXPECT_EQ(Bytes(raw, size), std::string("packed\0\xff\r\n", 10));
    // The raw overload hands its buffer to the caller, who frees it with delete[]. The overload
    // that returns FileData needs no such step.
    delete[] raw;
    EXPECT_EQ(Bytes(files()->getFileData(std::string("ui/large.bin"))), Large());
    EXPECT_TRUE(files()->isFileExist("ui/atlas.plist"));

    EXPECT_TRUE(engine::TakeNotifications().empty());
    // Every handle the reads opened is closed again.
    EXPECT_EQ(tracked.LiveFrom("QoPackage/src/QoFile"), 0u);
}

TEST_F(FileLayerRead, ACopyInThePatchFolderWinsOverThePackage)
{
    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "ui/atlas.plist", "patched" } }));
    EXPECT_EQ(Bytes(files()->getFileData(std::string("ui/atlas.plist"))), "patched");
    // This file has no patched copy, so it shows that the patch folder overrides single files and
    // does not hide the rest of the package.
    EXPECT_EQ(Bytes(files()->getFileData(std::string("ui/other.txt"))), "other");
}

TEST_F(FileLayerRead, AFailedReadGivesNullAndOneNotification)
{
    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "ui/empty.png", "" } }));
    // An empty file fails just as a missing one does, and a null path is reported like an empty
    // path, with nothing between the parentheses.
    const struct {
        const char* path;
        const char* message;
    } cases[] = {
        { "ui/missing.png", "Get data from file(ui/missing.png) failed!" },
        { "ui/empty.png", "Get data from file(ui/empty.png) failed!" },
        { "", "Get data from file() failed!" },
        { nullptr, "Get data from file() failed!" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        LeakScope tracked;
        // Starts away from zero, so the check below proves that a failed read writes the size
        // itself.
        unsigned long size = 12345;
        EXPECT_EQ(files()->getFileData(c.path, "rb", &size), nullptr);
        EXPECT_EQ(size, 0u);
        const std::vector<engine::Notification> shown = engine::TakeNotifications();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Notification");
        EXPECT_EQ(shown[0].message, c.message);
        // The empty file was opened: its handle must be closed on the way out.
        EXPECT_EQ(tracked.LiveFrom("QoPackage/src/QoFile"), 0u);
    }
    const engine::FileData owned = files()->getFileData(std::string("ui/missing.png"));
    EXPECT_FALSE(owned);
    EXPECT_EQ(owned.size, 0u);
    EXPECT_EQ(engine::TakeNotifications().size(), 1u);
}

TEST_F(FileLayerRead, NoNotificationOnceNoticesAreOff)
{
    files()->setPopupNotify(false);
    EXPECT_FALSE(files()->getFileData(std::string("ui/missing.png")));
    // A null path with a null size pointer: the read has to fail without writing a size.
    EXPECT_EQ(files()->getFileData(nullptr, "rb", nullptr), nullptr);
    EXPECT_TRUE(engine::TakeNotifications().empty());

    files()->setPopupNotify(true);
    EXPECT_FALSE(files()->getFileData(std::string("ui/missing.png")));
    EXPECT_EQ(engine::TakeNotifications().size(), 1u);
}

TEST(FileUtilsNoPackages, ReadsFailWithoutTheFileLayer)
{
    FileUtilsScope scope;
    // Nothing is mounted in this test, unlike in the fixture, so the read fails, and it still
    // leaves the usual notification.
    EXPECT_FALSE(engine::FileUtils::getInstance()->getFileData(std::string("ui/atlas.plist")));
    const std::vector<engine::Notification> shown = engine::TakeNotifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Get data from file(ui/atlas.plist) failed!");
}

TEST(FileUtilsDelegate, ExistenceAndReadsAnswerTheDelegate)
{
    FileUtilsScope scope;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // Without a delegate the answer is true even though this test mounts nothing. The same holds
    // for ui/b.png at the end, once the delegate has been removed.
    EXPECT_TRUE(files->isFileExist("ui/a.png"));
    RecordingFileDelegate delegate;
    delegate.files["ui/a.png"] = std::string("a\0b", 3);
    // The file layer reports 0 for a failed read, so 77 shows that the size comes from the
    // delegate unchanged.
    delegate.missingSize = 77;
    files->setDelegate(&delegate);
    EXPECT_EQ(files->getDelegate(), &delegate);

    EXPECT_TRUE(files->isFileExist("ui/a.png"));
    EXPECT_FALSE(files->isFileExist("ui/b.png"));
    EXPECT_EQ(delegate.existChecks, (std::vector<std::string> { "ui/a.png", "ui/b.png" }));

    unsigned long size = 0;
    unsigned char* raw = files->getFileData("ui/a.png", "r", &size);
    EXPECT_EQ(Bytes(raw, size), std::string("a\0b", 3));
    delete[] raw;
    EXPECT_EQ(files->getFileData("ui/b.png", "rt", &size), nullptr);
    EXPECT_EQ(size, 77u);
    const engine::FileData owned = files->getFileData(std::string("ui/a.png"));
    EXPECT_EQ(Bytes(owned), std::string("a\0b", 3));
    EXPECT_FALSE(files->getFileData(std::string("ui/b.png")));

    // Two raw reads come first and pass their own modes, "r" and "rt", through unchanged. The two
    // FileData reads follow and ask for "rb". Both pairs read a.png and then b.png, hence the test
    // on odd indexes.
    ASSERT_EQ(delegate.reads.size(), 4u);
    const char* modes[] = { "r", "rt", "rb", "rb" };
    for (size_t i = 0; i < delegate.reads.size(); ++i) {
        EXPECT_EQ(delegate.reads[i].path, i % 2 ? "ui/b.png" : "ui/a.png");
        EXPECT_EQ(delegate.reads[i].mode, modes[i]);
    }
    // The delegate reports its own failures; the notice is the file layer's.
    EXPECT_TRUE(engine::TakeNotifications().empty());
    // Path resolution stays with the file access layer.
    EXPECT_EQ(files->fullPathForFilename("ui/a.png"), "ui/a.png");
    EXPECT_EQ(delegate.fullPathCalls, 0);

    files->setDelegate(nullptr);
    EXPECT_TRUE(files->isFileExist("ui/b.png"));
    // The count stays at 2, so the removed delegate was not asked about the last file.
    EXPECT_EQ(delegate.existChecks.size(), 2u);
}

TEST(FileUtils, FullPathFromRelativeFile)
{
    // The part of relativeFile up to and including its last slash goes in front of filename:
    // "ui/sub/atlas.plist" contributes "ui/sub/" and gives "ui/sub/a.png". Without a slash nothing
    // is added, and an empty filename leaves just the folder.
    const struct {
        const char* filename;
        const char* relativeFile;
        const char* expected;
    } cases[] = {
        { "a.png", "ui/atlas.plist", "ui/a.png" },
        { "a.png", "atlas.plist", "a.png" },
        { "a.png", "", "a.png" },
        { "a.png", "ui/sub/atlas.plist", "ui/sub/a.png" },
        { "a.png", "ui/", "ui/a.png" },
        { "a.png", "/abs/atlas.plist", "/abs/a.png" },
        { "img/a.png", "ui/atlas.plist", "ui/img/a.png" },
        { "", "ui/atlas.plist", "ui/" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::FileUtils::getInstance()->fullPathFromRelativeFile(c.filename, c.relativeFile),
            c.expected)
            << c.filename << " beside " << c.relativeFile;
    }
}

TEST(Notification, TakeReturnsOldestFirstAndEmptiesTheRecord)
{
    // The record is shared by the whole process, so anything an earlier test left has to go first.
    engine::TakeNotifications();
    engine::ShowNotification("t1", "m1");
    engine::ShowNotification("t2", "m2");
    const std::vector<engine::Notification> shown = engine::TakeNotifications();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "t1");
    EXPECT_EQ(shown[0].message, "m1");
    EXPECT_EQ(shown[1].title, "t2");
    EXPECT_EQ(shown[1].message, "m2");
    EXPECT_TRUE(engine::TakeNotifications().empty());
}

} // namespace
