// The engine's reads through the file hook: packaged files, the patch folder
// over them, and every way a read fails, with the hook's one log line. And
// what the engine does with a failed read when no hook is installed.

#include "AtlasFiles.h"
#include "EngineHookFixture.h"
#include "EngineHookRes.h"
#include "EngineLogRecorder.h"
#include "FileUtilsImpl.h"
#include "QoPackFixture.h"

#include <engine/Director.h>
#include <engine/FileUtils.h>
#include <engine/Notification.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

const char kPackagedBytes[] = "packaged \0 bytes";

class FileHookTest : public EngineHookFixture {
protected:
    void SetUp() override
    {
        EngineHookFixture::SetUp();
        ASSERT_TRUE(m_res.Mount({ { "ui/only.png", SolidPng(3, 2, 200, 10, 10) },
                                    { "ui/data.bin", std::string(kPackagedBytes, sizeof(kPackagedBytes)) } },
            "file,plist\n"));
        engine::FileUtils::getInstance()->setDelegate(&CFileUtilsImpl::GetInstance());
    }

    // What the hook reads, as text; `size` gets what it reports.
    static std::unique_ptr<unsigned char[]> Read(const char* path, unsigned long& size)
    {
        size = 12345;
        return std::unique_ptr<unsigned char[]>(CFileUtilsImpl::GetInstance().getFileData(path, "rb", &size));
    }

    EngineHookRes m_res;
};

TEST_F(FileHookTest, APackagedTextureLoadsThroughTheEngineAndThePatchCopyWins)
{
    EngineLogRecorder log;
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    engine::Texture2D* packaged = textures->addImage("ui/only.png");
    ASSERT_NE(nullptr, packaged);
    EXPECT_EQ(3, packaged->getPixelsWide());
    EXPECT_EQ(2, packaged->getPixelsHigh());

    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "ui/only.png", SolidPng(5, 4, 10, 200, 10) } }));
    textures->removeAllTextures();
    engine::Texture2D* patched = textures->addImage("ui/only.png");
    ASSERT_NE(nullptr, patched);
    EXPECT_EQ(5, patched->getPixelsWide());
    EXPECT_EQ(4, patched->getPixelsHigh());
    EXPECT_EQ(10, patched->getPixels()[0]);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(FileHookTest, AWholeReadGivesTheFileByteForByte)
{
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> bytes = Read("ui/data.bin", size);
    ASSERT_NE(nullptr, bytes);
    ASSERT_EQ(sizeof(kPackagedBytes), size);
    EXPECT_EQ(std::string(kPackagedBytes, sizeof(kPackagedBytes)),
        std::string(reinterpret_cast<const char*>(bytes.get()), size));

    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "ui/data.bin", "patched" } }));
    bytes = Read("ui/data.bin", size);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ("patched", std::string(reinterpret_cast<const char*>(bytes.get()), size));
}

TEST_F(FileHookTest, PathsStayAsGivenAndExistenceSeesPatchAndPackage)
{
    CFileUtilsImpl& hook = CFileUtilsImpl::GetInstance();
    const char* path = "ui/only.png";
    EXPECT_EQ(path, hook.fullPathForFilename(path));
    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "ui/loose.txt", "x" } }));
    EXPECT_TRUE(hook.isFileExist("ui/only.png"));
    EXPECT_TRUE(hook.isFileExist("ui/loose.txt"));
    EXPECT_FALSE(hook.isFileExist("ui/missing.png"));
    EXPECT_FALSE(hook.isFileExist(nullptr));
}

// Each failure gives null, the length the file claims (0 when it could not be
// opened) and one engine log line naming the path.
TEST_F(FileHookTest, FailedReadsGiveNullAndOneLogLine)
{
    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "ui/empty.png", "" } }));
    std::filesystem::create_directories(m_res.Patch("ui/folder.png"));
    struct Case {
        const char* path;
        unsigned long size;
        const char* line;
    };
    for (const Case& c : { Case { "ui/empty.png", 0, "Failed to load file 'ui/empty.png'." },
             Case { "ui/missing.png", 0, "Failed to load file 'ui/missing.png'." },
             Case { "ui/folder.png", 0, "Failed to load file 'ui/folder.png'." },
             Case { nullptr, 0, "Failed to load file '(null)'." } }) {
        SCOPED_TRACE(c.line);
        EngineLogRecorder log;
        unsigned long size = 0;
        EXPECT_EQ(nullptr, Read(c.path, size));
        EXPECT_EQ(c.size, size);
        EXPECT_EQ(std::vector<std::string> { c.line }, log.Lines());
    }
}

// Through the engine, the hook's failure is the only word: no notification.
TEST_F(FileHookTest, AnEmptyFileThroughTheEngineIsNullWithTheHooksLineOnly)
{
    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "ui/empty.png", "" } }));
    EngineLogRecorder log;
    unsigned long size = 7;
    EXPECT_EQ(nullptr, engine::FileUtils::getInstance()->getFileData("ui/empty.png", "rb", &size));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(1u, log.Count("Failed to load file 'ui/empty.png'."));
    EXPECT_EQ(1u, log.Lines().size());
    EXPECT_TRUE(engine::TakeNotifications().empty());
}

// A loose file whose size is only nominal (a sysfs file: 4096 bytes by its
// size, a few when read) reads short: the unread rest must not pass as the
// file.
TEST_F(FileHookTest, AShortReadIsAFailure)
{
    const char* nominal = "/sys/devices/system/cpu/online";
    std::error_code ec;
    const auto claimed = std::filesystem::file_size(nominal, ec);
    std::ifstream in(nominal, std::ios::binary);
    const std::string real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (ec || claimed <= real.size())
        GTEST_SKIP() << nominal << " does not read shorter than its size here";
    std::filesystem::create_directories(m_res.Patch("ui"));
    std::filesystem::create_symlink(nominal, m_res.Patch("ui/short.bin"), ec);
    ASSERT_FALSE(ec) << ec.message();

    EngineLogRecorder log;
    unsigned long size = 0;
    EXPECT_EQ(nullptr, Read("ui/short.bin", size));
    EXPECT_EQ(claimed, size);
    EXPECT_EQ(std::vector<std::string> { "Failed to load file 'ui/short.bin'." }, log.Lines());
}

// Without a hook the engine reads through the file layer itself and tells the
// user about a file it cannot read, unless notices are off.
TEST_F(FileHookTest, WithoutAHookAMissingFileShowsTheEngineNotificationUnlessTurnedOff)
{
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setDelegate(nullptr);
    unsigned long size = 0;
    EXPECT_EQ(nullptr, files->getFileData("ui/missing.png", "rb", &size));
    const std::vector<engine::Notification> shown = engine::TakeNotifications();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Notification", shown[0].title);
    EXPECT_EQ("Get data from file(ui/missing.png) failed!", shown[0].message);

    files->setPopupNotify(false);
    EXPECT_EQ(nullptr, files->getFileData("ui/missing.png", "rb", &size));
    EXPECT_TRUE(engine::TakeNotifications().empty());
}

} // namespace
