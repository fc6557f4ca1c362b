#include "engine/TextureCache.h"

#include "EngineLogRecorder.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string Text(const engine::Texture* texture)
{
    return texture ? std::string(texture->bytes.begin(), texture->bytes.end()) : std::string("<null>");
}

} // namespace

TEST(TextureCache, AddImageReadsTheFileOnceAndCachesItByPath)
{
    TempDir dir;
    const std::string path = dir / "a.png";
    const std::string bytes("PNG\0\x01\x02", 6);
    ASSERT_TRUE(WriteFileText(path, bytes));
    engine::TextureCache cache;

    engine::Texture* texture = cache.addImage(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->path, path);
    EXPECT_EQ(Text(texture), bytes);

    // Later calls answer the cached texture, not the file's new content.
    ASSERT_TRUE(WriteFileText(path, "changed"));
    EXPECT_EQ(cache.addImage(path), texture);
    EXPECT_EQ(cache.getTextureForKey(path), texture);
    EXPECT_EQ(Text(texture), bytes);
    EXPECT_EQ(cache.getTextureCount(), 1u);

    cache.removeAllTextures();
    EXPECT_EQ(cache.getTextureCount(), 0u);
    EXPECT_EQ(cache.getTextureForKey(path), nullptr);
    EXPECT_EQ(Text(cache.addImage(path)), "changed");
}

TEST(TextureCache, AMissingFileAnswersNullAndIsLogged)
{
    TempDir dir;
    const std::string path = dir / "100%s%n.png";
    engine::TextureCache cache;
    EngineLogRecorder log;

    EXPECT_EQ(cache.addImage(path), nullptr);
    EXPECT_EQ(cache.addImage(""), nullptr);

    EXPECT_EQ(cache.getTextureCount(), 0u);
    EXPECT_EQ(cache.getTextureForKey(path), nullptr);
    ASSERT_EQ(log.Calls().size(), 2u);
    EXPECT_EQ(log.Calls()[0].format, "%s");
    EXPECT_EQ(log.Calls()[0].text, "TextureCache: file not found: " + path);
}

TEST(TextureCache, AsyncLoadsCompleteWhenProcessedAndCallBack)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileText(dir / "a.png", "aaa"));
    ASSERT_TRUE(WriteFileText(dir / "b.png", "bbb"));
    engine::TextureCache cache;
    EngineLogRecorder log;
    std::vector<std::string> done;
    for (const char* name : { "a.png", "missing.png", "b.png" })
        cache.addImageAsync(dir / name, [&](engine::Texture* texture) { done.push_back(Text(texture)); });
    cache.addImageAsync(dir / "a.png", nullptr);

    EXPECT_EQ(cache.getPendingAsyncCount(), 4u);
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(cache.getTextureCount(), 0u);

    cache.processAsyncLoads();

    EXPECT_EQ(done, (std::vector<std::string> { "aaa", "<null>", "bbb" }));
    EXPECT_EQ(cache.getPendingAsyncCount(), 0u);
    EXPECT_EQ(cache.getTextureCount(), 2u);
    EXPECT_NE(cache.getTextureForKey(dir / "b.png"), nullptr);
    EXPECT_EQ(log.Calls().size(), 1u);
}

TEST(TextureCache, LoadsQueuedByACallbackWaitForTheNextRound)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileText(dir / "a.png", "aaa"));
    engine::TextureCache cache;
    std::vector<std::string> done;
    cache.addImageAsync(dir / "a.png", [&](engine::Texture* texture) {
        done.push_back(Text(texture));
        cache.addImageAsync(dir / "a.png", [&](engine::Texture*) { done.push_back("second"); });
    });

    cache.processAsyncLoads();
    EXPECT_EQ(done, (std::vector<std::string> { "aaa" }));
    EXPECT_EQ(cache.getPendingAsyncCount(), 1u);

    cache.processAsyncLoads();
    EXPECT_EQ(done, (std::vector<std::string> { "aaa", "second" }));
}

TEST(TextureCache, DroppedAsyncLoadsNeverCallBack)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileText(dir / "a.png", "aaa"));
    engine::TextureCache cache;
    int calls = 0;
    cache.addImageAsync(dir / "a.png", [&](engine::Texture*) { ++calls; });
    cache.addImageAsync(dir / "a.png", [&](engine::Texture*) { ++calls; });

    cache.unbindAllImageAsync();
    EXPECT_EQ(cache.getPendingAsyncCount(), 0u);
    cache.processAsyncLoads();
    cache.processAsyncLoads();

    EXPECT_EQ(calls, 0);
    EXPECT_EQ(cache.getTextureCount(), 0u);

    // The cache keeps working for loads queued afterwards.
    cache.addImageAsync(dir / "a.png", [&](engine::Texture*) { ++calls; });
    cache.processAsyncLoads();
    EXPECT_EQ(calls, 1);
}

TEST(TextureCache, DroppingFromACallbackDropsTheRestOfItsRound)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileText(dir / "a.png", "aaa"));
    engine::TextureCache cache;
    std::vector<std::string> done;
    cache.addImageAsync(dir / "a.png", [&](engine::Texture*) {
        done.push_back("first");
        cache.unbindAllImageAsync();
        cache.addImageAsync(dir / "a.png", [&](engine::Texture*) { done.push_back("queued after drop"); });
    });
    cache.addImageAsync(dir / "a.png", [&](engine::Texture*) { done.push_back("dropped"); });

    cache.processAsyncLoads();
    EXPECT_EQ(done, (std::vector<std::string> { "first" }));
    cache.processAsyncLoads();
    EXPECT_EQ(done, (std::vector<std::string> { "first", "queued after drop" }));
}

TEST(SpriteFrameCache, HoldsNamedFramesUntilRemoved)
{
    engine::SpriteFrameCache frames;
    frames.addSpriteFrame("hero_01.png", "hero.png");
    frames.addSpriteFrame("hero_02.png", "hero.png");
    frames.addSpriteFrame("hero_01.png", "hero_hd.png");

    EXPECT_TRUE(frames.hasSpriteFrame("hero_01.png"));
    EXPECT_TRUE(frames.hasSpriteFrame("hero_02.png"));
    EXPECT_FALSE(frames.hasSpriteFrame("hero_03.png"));
    EXPECT_EQ(frames.getSpriteFrameCount(), 2u);

    frames.removeSpriteFrames();
    EXPECT_FALSE(frames.hasSpriteFrame("hero_01.png"));
    EXPECT_EQ(frames.getSpriteFrameCount(), 0u);
}
