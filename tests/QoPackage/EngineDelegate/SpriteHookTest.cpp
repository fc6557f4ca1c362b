// Sprites by name through the sprite hook: names the SpriteMap table maps to
// an atlas become that atlas's frames, the atlas read once; real files and
// unknown names are left to the engine.

#include "AtlasFiles.h"
#include "EngineHookFixture.h"
#include "EngineHookRes.h"
#include "FileUtilsImpl.h"
#include "SpriteCreateImpl.h"

#include <engine/Director.h>
#include <engine/FileUtils.h>
#include <engine/Sprite.h>
#include <string>

namespace {

// hero_gone points at an atlas that has no such frame, and ui/real.png is both a packed file and a
// mapped name; each has its own test below.
const char kSpriteMap[] = "file,plist\n"
                          "hero_idle,ui/atlas.plist\n"
                          "hero_run,ui/atlas.plist\n"
                          "hero_gone,ui/atlas.plist\n"
                          "ui/real.png,ui/atlas.plist\n";

class SpriteHookTest : public EngineHookFixture {
protected:
    void SetUp() override
    {
        EngineHookFixture::SetUp();
        // Both frames fit the 16x8 texture: hero_idle ends at 6,8 and hero_run at 14,8. Their
        // rectangles differ in every number, so a mix-up shows.
        const std::string atlas
            = AtlasPlist({ { "hero_idle", 2, 3, 4, 5 }, { "hero_run", 8, 0, 6, 8 } }, "atlas.png");
        ASSERT_TRUE(m_res.Mount({ { "ui/atlas.plist", atlas }, { "ui/atlas.png", SolidPng(16, 8, 1, 2, 3) },
                                    { "ui/real.png", SolidPng(7, 3, 9, 9, 9) } },
            kSpriteMap));
        // Both hooks are set by hand, without CEngineDelegate. The sprite hook alone would not do:
        // the atlas and its texture lie in a package, which the engine reaches through the file
        // hook.
        engine::FileUtils::getInstance()->setDelegate(&CFileUtilsImpl::GetInstance());
        engine::Sprite::setCreateDelegate(&CSpriteCreateImpl::GetInstance());
    }

    // The cache belongs to the director, which the fixture destroys between tests, so the load
    // count starts from 0 in each one.
    static engine::SpriteFrameCache* Frames()
    {
        return engine::Director::getInstance()->getSpriteFrameCache();
    }

    EngineHookRes m_res;
};

TEST_F(SpriteHookTest, ANameThatIsNeitherAFileNorMappedGivesNoSprite)
{
    // The hook is asked directly first, then through the engine, which tries the name as a file
    // once the hook has declined.
    EXPECT_EQ(nullptr, CSpriteCreateImpl::GetInstance().createSprite("nothing.png"));
    EXPECT_EQ(nullptr, CSpriteCreateImpl::GetInstance().createSprite(nullptr));
    EXPECT_EQ(nullptr, engine::Sprite::create("nothing.png"));
    // A name without a table row must not cost an atlas read.
    EXPECT_EQ(0u, Frames()->getAtlasLoadCount());
}

TEST_F(SpriteHookTest, AMappedNameLoadsItsAtlasOnceAndGivesItsFrame)
{
    engine::Sprite* idle = engine::Sprite::create("hero_idle");
    ASSERT_NE(nullptr, idle);
    EXPECT_EQ(1u, Frames()->getAtlasLoadCount());
    // The rectangle is the frame's place in the atlas as written in the property list, not a
    // rectangle starting at 0,0.
    EXPECT_EQ(engine::Rect(2, 3, 4, 5), idle->getTextureRect());
    ASSERT_NE(nullptr, idle->getSpriteFrame());
    EXPECT_EQ(Frames()->getSpriteFrameByName("hero_idle"), idle->getSpriteFrame());
    ASSERT_NE(nullptr, idle->getTexture());
    // The width is that of the whole atlas, 16, and not the frame's 4: the sprite shows part of a
    // shared texture.
    EXPECT_EQ(16, idle->getTexture()->getPixelsWide());

    engine::Sprite* run = engine::Sprite::create("hero_run");
    ASSERT_NE(nullptr, run);
    EXPECT_EQ(engine::Rect(8, 0, 6, 8), run->getTextureRect());
    EXPECT_EQ(idle->getTexture(), run->getTexture());
    // Still 1 after the second name: hero_run was already in the cache from the load made for
    // hero_idle.
    EXPECT_EQ(1u, Frames()->getAtlasLoadCount());
}

// A name mapped to an atlas that lacks its frame reads the atlas (there is no
// other way to know) and gives no sprite.
TEST_F(SpriteHookTest, AMappedNameTheAtlasLacksGivesNoSprite)
{
    EXPECT_EQ(nullptr, CSpriteCreateImpl::GetInstance().createSprite("hero_gone"));
    EXPECT_EQ(1u, Frames()->getAtlasLoadCount());
    // The atlas's own two frames stay cached although the wanted one was missing.
    EXPECT_EQ(2u, Frames()->getSpriteFrameCount());
}

// The file check wins over the table. The hook answers null without reading the atlas, and the
// engine then builds the sprite from the file itself: no sprite frame, and a rectangle covering
// the full 7x3 image.
TEST_F(SpriteHookTest, AnExistingFileIsLeftToTheEngineEvenWhenMapped)
{
    EXPECT_EQ(nullptr, CSpriteCreateImpl::GetInstance().createSprite("ui/real.png"));
    EXPECT_EQ(0u, Frames()->getAtlasLoadCount());

    engine::Sprite* real = engine::Sprite::create("ui/real.png");
    ASSERT_NE(nullptr, real);
    EXPECT_EQ(nullptr, real->getSpriteFrame());
    EXPECT_EQ(engine::Rect(0, 0, 7, 3), real->getTextureRect());
    EXPECT_EQ(0u, Frames()->getAtlasLoadCount());
}

} // namespace
