/*
 * Checks where a sprite's picture comes from and who keeps it alive. Sprite::create asks the
 * installed delegate first and goes to the texture cache when that gives null, while the other
 * factories take a texture, a frame or a frame's name. FixedCreator stands in for the delegate and
 * records each request, so the tests can tell the two routes apart. The lifetime tests compare the
 * live object count with the fixture's starting count after caches, pool or director have been
 * emptied.
 */
#include "engine/Sprite.h"

#include "EngineLogRecorder.h"
#include "SpriteFiles.h"
#include "engine/AutoreleasePool.h"
#include "engine/Director.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using engine::Rect;
using engine::Size;
using engine::Vec2;

// Answers the sprite it is given (or null) and notes the files asked for.
class FixedCreator final : public engine::SpriteCreateDelegate {
public:
    engine::Sprite* createSprite(const char* file) override
    {
        // Stored as a std::string, so the record does not depend on the caller's buffer.
        files.push_back(file);
        return sprite;
    }

    // Null makes the delegate decline, which sends Sprite::create on to the file.
    engine::Sprite* sprite = nullptr;
    std::vector<std::string> files;
};

class SpriteTest : public SpriteFixture {
protected:
    engine::TextureCache* Textures() { return engine::Director::getInstance()->getTextureCache(); }
};

TEST_F(SpriteTest, CreateAnswersTheDelegatesSpriteWithoutReadingTheFile)
{
    Write("other.png", PngBytes(2, 2));
    Write("ui/hero.png", PngBytes(8, 4));
    FixedCreator creator;
    // Made from another file, so this sprite cannot be mistaken for one built from ui/hero.png.
    creator.sprite = engine::Sprite::createWithTexture(Textures()->addImage("other.png"));
    ASSERT_NE(nullptr, creator.sprite);
    engine::Sprite::setCreateDelegate(&creator);
    EXPECT_EQ(&creator, engine::Sprite::getCreateDelegate());

    EXPECT_EQ(creator.sprite, engine::Sprite::create("ui/hero.png"));

    EXPECT_EQ(std::vector<std::string> { "ui/hero.png" }, creator.files);
    // The file exists and could have been read, so zero reads shows that the delegate's answer
    // ended the search.
    EXPECT_EQ(0, m_files.Reads("ui/hero.png"));
    EXPECT_EQ(nullptr, Textures()->getTextureForKey("ui/hero.png"));
}

TEST_F(SpriteTest, CreateFallsBackToTheWholeTextureWhenTheDelegateGivesNone)
{
    Write("ui/hero.png", PngBytes(8, 4));
    FixedCreator creator;
    engine::Sprite::setCreateDelegate(&creator);

    engine::Sprite* sprite = engine::Sprite::create("ui/hero.png");

    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(std::vector<std::string> { "ui/hero.png" }, creator.files);
    EXPECT_EQ(Textures()->getTextureForKey("ui/hero.png"), sprite->getTexture());
    ASSERT_NE(nullptr, sprite->getTexture());
    // Without a frame the rectangle is the full 8 x 4 image, unrotated.
    EXPECT_TRUE(sprite->getTextureRect() == Rect(0, 0, 8, 4));
    EXPECT_FALSE(sprite->isTextureRectRotated());
    EXPECT_EQ(nullptr, sprite->getSpriteFrame());
    EXPECT_EQ(1, m_files.Reads("ui/hero.png"));
}

TEST_F(SpriteTest, CreateAnswersNullWhenNeitherTheDelegateNorAFileGivesOne)
{
    FixedCreator creator;
    engine::Sprite::setCreateDelegate(&creator);
    EXPECT_EQ(nullptr, engine::Sprite::create("ui/none.png"));
    EXPECT_EQ(std::vector<std::string> { "ui/none.png" }, creator.files);

    // Taking the delegate away leaves the file route alone. The request list staying at one entry
    // shows that the second create did not reach the old delegate.
    engine::Sprite::setCreateDelegate(nullptr);
    EXPECT_EQ(nullptr, engine::Sprite::create("ui/none.png"));
    EXPECT_EQ(1u, creator.files.size());
}

TEST_F(SpriteTest, AFrameSpriteShowsTheFramesRectangleAndKeepsTheFrame)
{
    Write("ui/hero.png", PngBytes(64, 32));
    // Turned, the frame covers 12 x 32 pixels and ends at 40 + 12 = 52 across, inside the 64 x 32
    // texture. The sprite is expected to report the unturned 32 x 12 plus the flag.
    Write("ui/hero.plist",
        AtlasText(FrameEntry("walk.png", "{{40,0},{32,12}}", "<true/>", "{1,2}", "{34,16}"), "hero.png"));
    engine::SpriteFrameCache* frames = engine::Director::getInstance()->getSpriteFrameCache();
    ASSERT_TRUE(frames->addSpriteFramesWithFile("ui/hero.plist"));
    engine::SpriteFrame* frame = frames->getSpriteFrameByName("walk.png");
    ASSERT_NE(nullptr, frame);

    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrame(frame);
    engine::Sprite* byName = engine::Sprite::createWithSpriteFrameName("walk.png");

    for (engine::Sprite* made : { sprite, byName }) {
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(frame, made->getSpriteFrame());
        EXPECT_EQ(frame->getTexture(), made->getTexture());
        EXPECT_TRUE(made->getTextureRect() == Rect(40, 0, 32, 12));
        EXPECT_TRUE(made->isTextureRectRotated());
    }
    // Emptied caches leave the sprites their frame and texture.
    sprite->retain();
    // Purging drops the caches' references and clearing the pool drops the rest, byName included,
    // so the retained sprite is the last owner.
    engine::Director::getInstance()->purgeCachedData();
    engine::AutoreleasePool::getInstance()->clear();
    // The sprite alone holds the frame, while the texture has two holders: the frame and the
    // sprite.
    EXPECT_EQ(1u, frame->getReferenceCount());
    EXPECT_EQ(2u, frame->getTexture()->getReferenceCount());
    EXPECT_EQ(64, sprite->getTexture()->getPixelsWide());
    // Releasing the sprite takes the frame and the texture with it, so neither pointer may be used
    // afterwards.
    sprite->release();
    EXPECT_EQ(m_liveAtStart, engine::Ref::getLiveCount());
}

TEST_F(SpriteTest, NothingToShowMakesNoSprite)
{
    EXPECT_EQ(nullptr, engine::Sprite::createWithTexture(nullptr));
    EXPECT_EQ(nullptr, engine::Sprite::createWithSpriteFrame(nullptr));
    // No atlas was loaded in this test, so the name is unknown to the cache.
    EXPECT_EQ(nullptr, engine::Sprite::createWithSpriteFrameName("walk.png"));
}

TEST_F(SpriteTest, EverythingGoesWithTheDirector)
{
    Write("ui/hero.png", PngBytes(16, 16));
    Write("ui/hero.plist",
        AtlasText(FrameEntry("a.png", "{{0,0},{8,8}}", "<false/>", "{0,0}", "{8,8}")
                + FrameEntry("b.png", "{{8,8},{8,8}}", "<true/>", "{0,0}", "{8,8}"),
            "hero.png"));
    engine::Director* director = engine::Director::getInstance();
    ASSERT_TRUE(director->getSpriteFrameCache()->addSpriteFramesWithFile("ui/hero.plist"));
    engine::Scene* scene = engine::Scene::create();
    // One child comes from a frame and the other from the whole texture, so both kinds of sprite
    // are in the scene at teardown.
    scene->addChild(engine::Sprite::createWithSpriteFrameName("a.png"));
    scene->addChild(engine::Sprite::create("ui/hero.png"));
    director->runWithScene(scene);
    director->mainLoop();
    EXPECT_EQ(2u, scene->getChildren().size());
    // Still in the autorelease pool when the director goes.
    EXPECT_NE(nullptr, engine::Sprite::createWithSpriteFrameName("b.png"));
    // Guards the final check: if nothing extra were alive here, returning to the starting count
    // would prove nothing.
    EXPECT_LT(m_liveAtStart, engine::Ref::getLiveCount());

    // The scene, the caches and the pooled sprite must all go in this call, and `director` and
    // `scene` dangle after it.
    engine::Director::destroyInstance();

    EXPECT_EQ(m_liveAtStart, engine::Ref::getLiveCount());
}

} // namespace
