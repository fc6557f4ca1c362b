// The boot's holder of the engine hooks: what its creation and destruction
// install and remove, and the SpriteMap and atlas questions it answers.

#include "EngineDelegate.h"

#include "AtlasFiles.h"
#include "EngineHookFixture.h"
#include "EngineHookRes.h"
#include "FileUtilsImpl.h"
#include "LogCapture.h"
#include "QoPackFixture.h"
#include "SpriteCreateImpl.h"

#include <engine/FileUtils.h>
#include <engine/Sprite.h>
#include <string>

namespace {

class EngineDelegateTest : public EngineHookFixture {
protected:
    void SetUp() override
    {
        // The base reset comes first, so the singleton created at the end of this setup starts
        // with no hook and no earlier delegate in place.
        EngineHookFixture::SetUp();
        // Only property lists are packed, none of the textures they name: the tests ask for
        // texture paths as text, and one relies on ui/a.png being absent. The lists differ in
        // their metadata alone, or in being no usable dictionary at all.
        ASSERT_TRUE(m_res.Mount(
            { { "ui/atlas.plist", AtlasPlist({ { "a", 0, 0, 1, 1 } }, "a.png") },
                { "ui/bare.plist", AtlasPlist({ { "a", 0, 0, 1, 1 } }, "") },
                { "ui/deeper.plist", AtlasPlist({}, "img/a.png") },
                { "ui/dots.plist", AtlasPlist({}, "..a.png") },
                { "ui/up.plist", AtlasPlist({}, "img/../../a.png") },
                { "ui/back.plist", AtlasPlist({}, "..\\a.png") },
                { "ui/rooted.plist", AtlasPlist({}, "/etc/a.png") },
                { "ui/unnamed.plist",
                    "<plist><dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict>"
                    "</dict></plist>" },
                { "ui/broken.plist", "<plist><dict><key>metadata</key><dict></plist>" },
                { "ui/list.plist", "<plist><array><string>a.png</string></array></plist>" } },
            "file,plist\nhero_idle,ui/atlas.plist\n"));
        ASSERT_TRUE(CEngineDelegate::CreateSingleton());
    }

    // Dereferences the singleton unchecked, so it must not be called once a test has released it.
    static CEngineDelegate& Delegate() { return *CEngineDelegate::GetSingleton(); }

    // Destroyed with the test object, which is after TearDown: the delegate is released while the
    // packages and the database are still open.
    EngineHookRes m_res;
};

TEST_F(EngineDelegateTest, CreationInstallsBothHooksAndDestructionKeepsOnlyTheFileHook)
{
    EXPECT_EQ(&CFileUtilsImpl::GetInstance(), engine::FileUtils::getInstance()->getDelegate());
    EXPECT_EQ(&CSpriteCreateImpl::GetInstance(), engine::Sprite::getCreateDelegate());
    // Releasing here, inside the test, lets the hooks be looked at before the fixture clears them.
    // The file hook that stays behind is removed by TearDown, whose second release finds no
    // singleton left.
    CEngineDelegate::ReleaseSingleton();
    EXPECT_EQ(nullptr, engine::Sprite::getCreateDelegate());
    EXPECT_EQ(&CFileUtilsImpl::GetInstance(), engine::FileUtils::getInstance()->getDelegate());
}

TEST_F(EngineDelegateTest, SpriteMapGivesTheRecordsPlistOrNothing)
{
    EXPECT_EQ("ui/atlas.plist", Delegate().getSpriteMap("hero_idle"));
    // The table mounted in SetUp has the single row hero_idle, so an unlisted name, an empty name
    // and null all end in the same empty answer.
    EXPECT_EQ("", Delegate().getSpriteMap("hero_run"));
    EXPECT_EQ("", Delegate().getSpriteMap(""));
    EXPECT_EQ("", Delegate().getSpriteMap(nullptr));
}

TEST_F(EngineDelegateTest, FileExistenceSeesPackageAndPatch)
{
    // The loose file is written after mounting and is still found, so the patch folder is looked
    // at when the question is asked, not listed once at mount time.
    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "ui/loose.txt", "x" } }));
    EXPECT_TRUE(Delegate().isFileExist("ui/atlas.plist"));
    EXPECT_TRUE(Delegate().isFileExist("ui/loose.txt"));
    EXPECT_FALSE(Delegate().isFileExist("ui/a.png"));
    EXPECT_FALSE(Delegate().isFileExist(nullptr));
}

TEST_F(EngineDelegateTest, TexturePathIsTheMetadataNameBesideThePlist)
{
    struct Case {
        const char* plist;
        const char* texture;
    };
    // The name is taken as written: the plist's folder is only put before it.
    for (const Case& c : { Case { "ui/atlas.plist", "ui/a.png" }, Case { "ui/bare.plist", "" },
             Case { "ui/unnamed.plist", "" }, Case { "ui/deeper.plist", "ui/img/a.png" },
             Case { "ui/dots.plist", "ui/..a.png" }, Case { "ui/up.plist", "ui/img/../../a.png" },
             Case { "ui/back.plist", "ui/..\\a.png" }, Case { "ui/rooted.plist", "ui//etc/a.png" } }) {
        // Names the property list in any failure message, since all the cases share the same two
        // checks.
        SCOPED_TRACE(c.plist);
        LogCapture log;
        // The folder is the list's path up to and including its last slash: "ui/" + "/etc/a.png"
        // gives "ui//etc/a.png", with neither double slashes nor ".." folded.
        EXPECT_EQ(c.texture, Delegate().getTexturePath(c.plist));
        // A list without metadata, or with metadata that lacks a texture name, is a normal answer
        // and must log nothing, unlike the unreadable lists in the next test.
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST_F(EngineDelegateTest, APlistThatIsNoDictionaryGivesNothingAndALogLine)
{
    // Three ways to have no dictionary: a tag left open, an array at the root, and a file that is
    // not there. They share one log line.
    for (const char* plist : { "ui/broken.plist", "ui/list.plist", "ui/missing.plist" }) {
        SCOPED_TRACE(plist);
        LogCapture log;
        EXPECT_EQ("", Delegate().getTexturePath(plist));
        EXPECT_TRUE(log.Has(std::string("Couldn't make dictionay for file ") + plist)) << log.Lines().size();
    }
}

} // namespace
