/*
 * Checks that PNG bytes become textures, that the texture cache reads a path once and holds one
 * reference, and that queued loads finish in processAsyncLoads. Most tests install
 * ServingDelegate, which serves files from memory and counts reads; one uses a real pack and patch
 * folder instead. MakeImage supplies both the encoded file and the pixels expected back. The
 * delegate, the default pixel format and the autorelease pool are shared by the process, so the
 * fixture resets them after each test.
 */
#include "engine/TextureCache.h"

#include "EngineLogRecorder.h"
#include "MountedRes.h"
#include "PngWriter.h"
#include "QoPackFixture.h"
#include "engine/AutoreleasePool.h"
#include "engine/FileUtils.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using engine::Texture2D;
using Bytes = std::vector<unsigned char>;

// Pairs an encoded file with the pixels that decoding it must give back, four bytes to a pixel.
struct TestImage {
    int width;
    int height;
    Bytes rgba;
    std::string png;
};

TestImage MakeImage(int width, int height, unsigned seed)
{
    TestImage image { width, height, Bytes(static_cast<size_t>(width * height * 4)), std::string() };
    // The pattern wraps at 256 and varies along the image, so shifted or swapped bytes show up.
    // With seed 1, byte 0 is 101, byte 1 is 29 + 101 = 130 and byte 7 is 203 + 101 + 1 = 305,
    // stored as 49. Another seed shifts the whole pattern.
    for (size_t n = 0; n < image.rgba.size(); ++n)
        image.rgba[n] = static_cast<unsigned char>(n * 29 + seed * 101 + n / 7);
    Bytes png;
    std::string error;
    // EXPECT is used because GoogleTest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(qotool::WriteRgbaPng(
        static_cast<uint32_t>(width), static_cast<uint32_t>(height), image.rgba.data(), png, error))
        << error;
    image.png.assign(png.begin(), png.end());
    return image;
}

// Serves files from memory as the game's own file access would, counting the
// whole-file reads of each path.
class ServingDelegate : public engine::FileUtilsDelegate {
public:
    std::map<std::string, std::string> files;
    std::map<std::string, int> reads;

    const char* fullPathForFilename(const char* path) override { return path; }
    bool isFileExist(const char* path) override { return files.count(path) != 0; }
    // The array comes from new[] and the delegate keeps no pointer to it, so freeing it falls to
    // the caller. For an unknown path the result is null and *size is left untouched.
    unsigned char* getFileData(const char* path, const char*, unsigned long* size) override
    {
        // Counted before the lookup, so a request for a missing file shows up too.
        ++reads[path];
        const auto found = files.find(path);
        if (found == files.end())
            return nullptr;
        // The spare byte is neither filled nor counted in *size.
        unsigned char* bytes = new unsigned char[found->second.size() + 1];
        std::memcpy(bytes, found->second.data(), found->second.size());
        *size = found->second.size();
        return bytes;
    }
};

class TextureCacheTest : public ::testing::Test {
protected:
    // FileUtils holds a pointer to m_delegate, which dies with the fixture, so it must be taken
    // out here. Clearing the pool keeps leftover textures from shifting a later test's live count.
    void TearDown() override
    {
        engine::FileUtils::getInstance()->setDelegate(nullptr);
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
        engine::AutoreleasePool::getInstance()->clear();
    }

    // Installs the delegate with `files`.
    void Serve(const std::map<std::string, std::string>& files)
    {
        // Replaces the files but leaves the read counts running, which the retry test relies on
        // when it serves a second set.
        m_delegate.files = files;
        engine::FileUtils::getInstance()->setDelegate(&m_delegate);
    }
    const std::map<std::string, int>& Reads() const { return m_delegate.reads; }

private:
    ServingDelegate m_delegate;
};

// Gives null a text of its own, so async callbacks can record failures in the same list as sizes.
// It hides no engine type here, but engine::Size has to be written in full.
std::string Size(const Texture2D* texture)
{
    if (!texture)
        return "<null>";
    return std::to_string(texture->getPixelsWide()) + "x" + std::to_string(texture->getPixelsHigh());
}

TEST_F(TextureCacheTest, CreateWithPngDataKeepsTheDecodedImageAutoreleased)
{
    const TestImage image = MakeImage(5, 3, 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.png.data());

    Texture2D* texture = Texture2D::createWithPngData(bytes, image.png.size(), "ui/a.png");

    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 5);
    EXPECT_EQ(texture->getPixelsHigh(), 3);
    EXPECT_EQ(texture->getContentSize(), engine::Size(5, 3));
    EXPECT_EQ(texture->getPixels(), image.rgba);
    EXPECT_EQ(texture->getName(), "ui/a.png");
    EXPECT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);
    // With a count of 1 and the pool containing it, the pool is the sole owner: a caller who wants
    // to keep the texture must retain it.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_TRUE(engine::AutoreleasePool::getInstance()->contains(texture));
}

TEST_F(TextureCacheTest, CreateWithPngDataLogsADamagedImageOnceByName)
{
    const TestImage image = MakeImage(5, 3, 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.png.data());
    EngineLogRecorder log;
    const size_t live = engine::Ref::getLiveCount();

    // Skipping one byte breaks the signature. The "%s" in the name must reach the log unchanged,
    // so the name cannot be used as a format string.
    EXPECT_EQ(Texture2D::createWithPngData(bytes + 1, image.png.size() - 1, "ui/100%s.png"), nullptr);
    // Losing 20 bytes removes the 12-byte IEND chunk that closes a PNG and the last 8 bytes of the
    // chunk before it.
    EXPECT_EQ(Texture2D::createWithPngData(bytes, image.png.size() - 20, "ui/b.png"), nullptr);

    // Neither failure may leave a half-built texture alive.
    EXPECT_EQ(engine::Ref::getLiveCount(), live);
    ASSERT_EQ(log.Calls().size(), 2u);
    EXPECT_EQ(log.Calls()[0].text, "Texture2D: cannot decode 'ui/100%s.png': not a PNG signature");
    EXPECT_EQ(log.Calls()[1].text, "Texture2D: cannot decode 'ui/b.png': PNG data ends early");
}

TEST_F(TextureCacheTest, APackagedTextureLoadsThroughTheFileAccessLayerAndThePatchFolderWins)
{
    // The two images differ in size as well as pixels, so the result tells which source was read.
    const TestImage packaged = MakeImage(5, 3, 1);
    const TestImage patched = MakeImage(7, 2, 2);
    MountedRes res;
    ASSERT_TRUE(res.Mount("ui.pak", { { "ui/hero.png", packaged.png } }));
    // With no loose file and no delegate, the pack is the one place the first load can come from.
    ASSERT_FALSE(std::filesystem::exists(res.Res("ui/hero.png")));
    ASSERT_EQ(engine::FileUtils::getInstance()->getDelegate(), nullptr);
    engine::TextureCache cache;

    Texture2D* texture = cache.addImage("ui/hero.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Size(texture), "5x3");
    EXPECT_EQ(texture->getPixels(), packaged.rgba);

    ASSERT_TRUE(WriteFiles(res.Patch(), { { "ui/hero.png", patched.png } }));
    // Without this the cache would answer with the packaged texture and the patch folder would not
    // be consulted.
    cache.removeAllTextures();
    texture = cache.addImage("ui/hero.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Size(texture), "7x2");
    EXPECT_EQ(texture->getPixels(), patched.rgba);
}

TEST_F(TextureCacheTest, EveryPathIsReadWholeOnceThenServedFromTheCache)
{
    const TestImage a = MakeImage(4, 4, 1);
    const TestImage b = MakeImage(2, 6, 2);
    Serve({ { "ui/a.png", a.png }, { "ui/b.png", b.png } });
    engine::TextureCache cache;

    Texture2D* first = cache.addImage("ui/a.png");
    Texture2D* again = cache.addImage("ui/a.png");
    Texture2D* other = cache.addImage("ui/b.png");

    ASSERT_NE(first, nullptr);
    // The same pointer for the second request, together with a read count of 1 below, shows that
    // it was answered from memory.
    EXPECT_EQ(again, first);
    EXPECT_EQ(cache.getTextureForKey("ui/a.png"), first);
    EXPECT_EQ(first->getPixels(), a.rgba);
    EXPECT_EQ(Size(other), "2x6");
    EXPECT_EQ(other->getName(), "ui/b.png");
    EXPECT_EQ(cache.getTextureCount(), 2u);
    EXPECT_EQ(Reads(), (std::map<std::string, int> { { "ui/a.png", 1 }, { "ui/b.png", 1 } }));
}

TEST_F(TextureCacheTest, AFileThatCannotBeReadOrDecodedGivesNullAndOneLogLine)
{
    const TestImage good = MakeImage(4, 4, 1);
    Serve({ { "ui/bad.png", good.png.substr(0, good.png.size() / 2) } });
    engine::TextureCache cache;
    EngineLogRecorder log;

    EXPECT_EQ(cache.addImage("ui/bad.png"), nullptr);
    ASSERT_EQ(log.Calls().size(), 1u);
    EXPECT_EQ(log.Calls()[0].text, "Texture2D: cannot decode 'ui/bad.png': PNG data ends early");

    // Names with conversion specifiers, "%n" among them, must be logged as plain text.
    EXPECT_EQ(cache.addImage("ui/100%s%n.png"), nullptr);
    ASSERT_EQ(log.Calls().size(), 2u);
    EXPECT_EQ(log.Calls()[1].text, "TextureCache: cannot read 'ui/100%s%n.png'");

    EXPECT_EQ(cache.getTextureCount(), 0u);
    EXPECT_EQ(cache.getTextureForKey("ui/bad.png"), nullptr);
    // A failure is not kept: a fixed file loads on the next call.
    Serve({ { "ui/bad.png", good.png } });
    EXPECT_EQ(Size(cache.addImage("ui/bad.png")), "4x4");
    // One read for the failed try and one for the successful one, as the counts carry over between
    // Serve calls.
    EXPECT_EQ(Reads().at("ui/bad.png"), 2);
}

TEST_F(TextureCacheTest, TheCacheHoldsOneReferenceUntilTheTextureIsRemoved)
{
    Serve({ { "a.png", MakeImage(2, 2, 1).png }, { "b.png", MakeImage(3, 3, 2).png } });
    const size_t live = engine::Ref::getLiveCount();
    {
        engine::TextureCache cache;
        Texture2D* a = cache.addImage("a.png");
        Texture2D* b = cache.addImage("b.png");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // Drops the pool's references, leaving the cache as the sole holder of both textures.
        engine::AutoreleasePool::getInstance()->clear();
        EXPECT_EQ(a->getReferenceCount(), 1u);
        EXPECT_EQ(engine::Ref::getLiveCount(), live + 2);

        // The cache held the last reference, so this destroys the texture and `a` dangles from
        // here on.
        cache.removeTexture(a);
        EXPECT_EQ(engine::Ref::getLiveCount(), live + 1);
        EXPECT_EQ(cache.getTextureForKey("a.png"), nullptr);
        EXPECT_EQ(cache.getTextureCount(), 1u);
        // Null is accepted and changes nothing.
        cache.removeTexture(nullptr);
        EXPECT_EQ(cache.getTextureCount(), 1u);

        // A texture someone else retains outlives its removal.
        b->retain();
        cache.removeAllTextures();
        EXPECT_EQ(cache.getTextureCount(), 0u);
        // The remaining reference is the test's own, and releasing it destroys the texture.
        EXPECT_EQ(b->getReferenceCount(), 1u);
        b->release();
        EXPECT_EQ(engine::Ref::getLiveCount(), live);

        // Leaves one texture in the cache when the block ends, so that the cache's destructor is
        // what brings the count back to `live`.
        ASSERT_NE(cache.addImage("a.png"), nullptr);
        engine::AutoreleasePool::getInstance()->clear();
        EXPECT_EQ(engine::Ref::getLiveCount(), live + 1);
    }
    EXPECT_EQ(engine::Ref::getLiveCount(), live);
}

TEST_F(TextureCacheTest, ATextureKeepsTheDefaultAlphaFormatItWasMadeIn)
{
    Serve({ { "a.png", MakeImage(2, 2, 1).png }, { "b.png", MakeImage(2, 2, 2).png } });
    engine::TextureCache cache;

    // The default is read when a texture is made, so changing it between the two loads must give
    // them different formats.
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), Texture2D::PixelFormat::RGBA4444);
    Texture2D* a = cache.addImage("a.png");
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    Texture2D* b = cache.addImage("b.png");

    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getPixelFormat(), Texture2D::PixelFormat::RGBA4444);
    EXPECT_EQ(b->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);
    // The default is RGBA8888 by now, but a cached texture is returned as it was made and is not
    // converted.
    EXPECT_EQ(cache.addImage("a.png")->getPixelFormat(), Texture2D::PixelFormat::RGBA4444);
}

TEST_F(TextureCacheTest, AsyncLoadsCompleteWhenProcessedAndCallBack)
{
    Serve({ { "a.png", MakeImage(1, 2, 1).png }, { "b.png", MakeImage(3, 4, 2).png } });
    engine::TextureCache cache;
    EngineLogRecorder log;
    std::vector<std::string> done;
    for (const char* name : { "a.png", "missing.png", "b.png" })
        cache.addImageAsync(name, [&](Texture2D* texture) { done.push_back(Size(texture)); });
    // A null callback is allowed. As a second request for a.png it also shows that a repeat within
    // a round costs no second read.
    cache.addImageAsync("a.png", nullptr);

    // Queuing alone does no work: four requests wait, with no file read and no callback run.
    EXPECT_EQ(cache.getPendingAsyncCount(), 4u);
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(cache.getTextureCount(), 0u);
    EXPECT_TRUE(Reads().empty());

    cache.processAsyncLoads();

    // Callbacks run in the order of queuing, and the missing file still calls back, with null,
    // without stopping b.png after it.
    EXPECT_EQ(done, (std::vector<std::string> { "1x2", "<null>", "3x4" }));
    EXPECT_EQ(cache.getPendingAsyncCount(), 0u);
    EXPECT_EQ(cache.getTextureCount(), 2u);
    EXPECT_NE(cache.getTextureForKey("b.png"), nullptr);
    EXPECT_EQ(Reads(), (std::map<std::string, int> { { "a.png", 1 }, { "b.png", 1 }, { "missing.png", 1 } }));
    ASSERT_EQ(log.Calls().size(), 1u);
    EXPECT_EQ(log.Calls()[0].text, "TextureCache: cannot read 'missing.png'");
}

TEST_F(TextureCacheTest, LoadsQueuedByACallbackWaitForTheNextRound)
{
    Serve({ { "a.png", MakeImage(1, 2, 1).png } });
    engine::TextureCache cache;
    std::vector<std::string> done;
    cache.addImageAsync("a.png", [&](Texture2D* texture) {
        done.push_back(Size(texture));
        // Queued while the round is running. If it ran in the same round, a callback that kept
        // requeuing itself would stop processAsyncLoads from returning.
        cache.addImageAsync("a.png", [&](Texture2D*) { done.push_back("second"); });
    });

    cache.processAsyncLoads();
    EXPECT_EQ(done, (std::vector<std::string> { "1x2" }));
    EXPECT_EQ(cache.getPendingAsyncCount(), 1u);

    cache.processAsyncLoads();
    EXPECT_EQ(done, (std::vector<std::string> { "1x2", "second" }));
}

TEST_F(TextureCacheTest, DroppedAsyncLoadsNeverCallBack)
{
    Serve({ { "a.png", MakeImage(1, 2, 1).png } });
    engine::TextureCache cache;
    int calls = 0;
    cache.addImageAsync("a.png", [&](Texture2D*) { ++calls; });
    cache.addImageAsync("a.png", [&](Texture2D*) { ++calls; });

    // Drops the requests themselves along with their callbacks, so a.png is neither read nor
    // cached afterwards.
    cache.unbindAllImageAsync();
    EXPECT_EQ(cache.getPendingAsyncCount(), 0u);
    cache.processAsyncLoads();
    cache.processAsyncLoads();

    EXPECT_EQ(calls, 0);
    EXPECT_EQ(cache.getTextureCount(), 0u);
    EXPECT_TRUE(Reads().empty());

    // The cache keeps working for loads queued afterwards.
    cache.addImageAsync("a.png", [&](Texture2D*) { ++calls; });
    cache.processAsyncLoads();
    EXPECT_EQ(calls, 1);
}

TEST_F(TextureCacheTest, DroppingFromACallbackDropsTheRestOfItsRound)
{
    Serve({ { "a.png", MakeImage(1, 2, 1).png } });
    engine::TextureCache cache;
    std::vector<std::string> done;
    cache.addImageAsync("a.png", [&](Texture2D*) {
        done.push_back("first");
        // The drop must reach requests the current round has yet to handle, while the load queued
        // right after it belongs to the next round and has to survive.
        cache.unbindAllImageAsync();
        cache.addImageAsync("a.png", [&](Texture2D*) { done.push_back("queued after drop"); });
    });
    cache.addImageAsync("a.png", [&](Texture2D*) { done.push_back("dropped"); });

    cache.processAsyncLoads();
    EXPECT_EQ(done, (std::vector<std::string> { "first" }));
    cache.processAsyncLoads();
    EXPECT_EQ(done, (std::vector<std::string> { "first", "queued after drop" }));
}

} // namespace
