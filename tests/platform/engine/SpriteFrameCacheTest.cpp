/*
 * Checks how an atlas plist becomes sprite frames: the geometry read from its strings, the files
 * asked for, the references held and the log line for bad input. The atlas tests write a plist and
 * texture through the fixture, load them into the director's frame cache and then inspect that
 * cache. One replacement test uses a cache of its own to count references. Two tables feed
 * parameterised tests with opposite outcomes: a broken frame is skipped while the load still
 * answers true, but a broken atlas answers false and adds no frame.
 */
#include "engine/SpriteFrameCache.h"

#include "EngineLogRecorder.h"
#include "SpriteFiles.h"
#include "engine/AutoreleasePool.h"
#include "engine/Director.h"

#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using engine::Rect;
using engine::Size;
using engine::Vec2;

// The plist names its texture relative to this folder, so "hero.png" inside it is cached under the
// key "ui/hero.png".
const char kAtlas[] = "ui/hero.plist";

class SpriteFrameCacheTest : public SpriteFixture {
protected:
    engine::SpriteFrameCache* Frames() { return engine::Director::getInstance()->getSpriteFrameCache(); }

    // An atlas of `frames` over a 64 x 32 texture beside it.
    void WriteAtlas(const std::string& frames)
    {
        Write("ui/hero.png", PngBytes(64, 32));
        Write(kAtlas, AtlasText(frames, "hero.png"));
    }
};

TEST_F(SpriteFrameCacheTest, AddsEveryFrameWithItsGeometryOverOneSharedTexture)
{
    // walk_01.png ends at 3 + 29 = 32, exactly on the bottom edge, so the bounds check must accept
    // equality. whole.png fills the texture and carries spaces, a tab, a plus sign and fractions,
    // which the parser has to accept.
    WriteAtlas(FrameEntry("walk_01.png", "{{2,3},{20,29}}", "<false/>", "{1.5,-2}", "{24,34}")
        // Rotated, it covers 12 x 32 pixels: unrotated it would leave the texture.
        + FrameEntry("walk_02.png", "{{40,0},{32,12}}", "<true/>", "{0,0}", "{32,12}")
        + FrameEntry(
            "whole.png", " { { 0 , 0 } , {\t64 , 32 } } ", "<false/>", "{ +0.25 , -10.5 }", "{64.5,32}"));
    // Started after the files are written, so what it records comes from the load.
    EngineLogRecorder log;

    ASSERT_TRUE(Frames()->addSpriteFramesWithFile(kAtlas));

    EXPECT_TRUE(log.Calls().empty());
    EXPECT_EQ(3u, Frames()->getSpriteFrameCount());
    EXPECT_EQ(1u, Frames()->getAtlasLoadCount());
    // This looks the texture up without loading it, so null would mean the atlas load did not
    // register it under the resolved path.
    engine::Texture2D* texture
        = engine::Director::getInstance()->getTextureCache()->getTextureForKey("ui/hero.png");
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(64, texture->getPixelsWide());
    EXPECT_EQ(32, texture->getPixelsHigh());

    struct Expected {
        const char* name;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
    };
    // The fractions used (.5 and .25) are exact in binary floating point, so the values can be
    // compared without a tolerance. The rotated frame keeps its rectangle as written, 32 x 12,
    // with the turn held in the flag.
    const Expected expected[] = {
        { "walk_01.png", Rect(2, 3, 20, 29), false, Vec2(1.5f, -2), Size(24, 34) },
        { "walk_02.png", Rect(40, 0, 32, 12), true, Vec2(0, 0), Size(32, 12) },
        { "whole.png", Rect(0, 0, 64, 32), false, Vec2(0.25f, -10.5f), Size(64.5f, 32) },
    };
    for (const Expected& want : expected) {
        SCOPED_TRACE(want.name);
        engine::SpriteFrame* frame = Frames()->getSpriteFrameByName(want.name);
        ASSERT_NE(nullptr, frame);
        // Comparing pointers, not sizes, shows that the frames share one texture object.
        EXPECT_EQ(texture, frame->getTexture());
        EXPECT_TRUE(frame->getRect() == want.rect);
        EXPECT_EQ(want.rotated, frame->isRotated());
        EXPECT_TRUE(frame->getOffset() == want.offset);
        EXPECT_TRUE(frame->getOriginalSize() == want.original);
    }
    EXPECT_FALSE(Frames()->hasSpriteFrame("hero.png"));
}

TEST_F(SpriteFrameCacheTest, ReadsThePlistAndItsTextureOnceEachThroughTheFileUtils)
{
    // Two frames are needed here: a loader that fetched the texture once per frame would show two
    // reads of it.
    WriteAtlas(FrameEntry("a.png", "{{0,0},{8,8}}", "<false/>", "{0,0}", "{8,8}")
        + FrameEntry("b.png", "{{8,0},{8,8}}", "<false/>", "{0,0}", "{8,8}"));

    ASSERT_TRUE(Frames()->addSpriteFramesWithFile(kAtlas));

    // Comparing the whole map also fails on a read of some other path, which checking the two
    // counts alone would miss.
    const std::map<std::string, int> expected { { kAtlas, 1 }, { "ui/hero.png", 1 } };
    EXPECT_EQ(expected, m_files.AllReads());
}

TEST_F(SpriteFrameCacheTest, AFrameReplacesTheOneOfItsNameAndTheCacheReleasesItsFrames)
{
    Write("a.png", PngBytes(4, 4));
    engine::Texture2D* texture = engine::Director::getInstance()->getTextureCache()->addImage("a.png");
    ASSERT_NE(nullptr, texture);
    // A local cache keeps the counts below independent of the director's frame cache, while the
    // director's texture cache keeps the texture alive throughout.
    engine::SpriteFrameCache cache;
    engine::SpriteFrame* first
        = engine::SpriteFrame::create(texture, Rect(0, 0, 2, 2), false, Vec2(), Size(2, 2));
    ASSERT_NE(nullptr, first);
    cache.addSpriteFrame(first, "x");
    // Emptying the pool drops the reference left from create, so the count of 1 that follows is
    // the cache's own.
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(1u, first->getReferenceCount());
    const size_t withOne = engine::Ref::getLiveCount();

    engine::SpriteFrame* second
        = engine::SpriteFrame::create(texture, Rect(2, 2, 2, 2), true, Vec2(), Size(2, 2));
    ASSERT_NE(nullptr, second);
    // This releases the cache's reference to `first`, which was its last, so `first` must not be
    // used from here on.
    cache.addSpriteFrame(second, "x");
    // Adding the frame it holds again must not lose it.
    cache.addSpriteFrame(second, "x");
    engine::AutoreleasePool::getInstance()->clear();
    // One frame came and one went, so an unchanged total shows that the replaced frame was
    // destroyed.
    EXPECT_EQ(withOne, engine::Ref::getLiveCount());
    EXPECT_EQ(second, cache.getSpriteFrameByName("x"));
    // A repeated add that retained the frame again without giving up the earlier reference would
    // leave 2 here.
    EXPECT_EQ(1u, second->getReferenceCount());
    EXPECT_EQ(1u, cache.getSpriteFrameCount());

    cache.removeSpriteFrames();
    // The drop is one, not two, because the texture is still held by the director's texture cache.
    EXPECT_EQ(withOne - 1, engine::Ref::getLiveCount());
    EXPECT_EQ(nullptr, cache.getSpriteFrameByName("x"));
    EXPECT_EQ(0u, cache.getSpriteFrameCount());
}

TEST_F(SpriteFrameCacheTest, AFrameWantsATexture)
{
    // The other arguments are valid, so the null texture alone decides the result.
    EXPECT_EQ(nullptr, engine::SpriteFrame::create(nullptr, Rect(0, 0, 1, 1), false, Vec2(), Size(1, 1)));
}

// A test name made of a case's description.
std::string CaseName(const char* what)
{
    // GoogleTest accepts only letters, digits and underscores in a parameter's name, so "a size
    // short" becomes "a_size_short". Descriptions within a table must stay distinct after this
    // replacement, because duplicate names are rejected.
    std::string name;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (const char* c = what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

struct BrokenFrame {
    const char* what;
    std::string entry; // the frame "bad.png"
    std::string reason; // what its log line ends with
};

// The defaults are valid, so a case overrides just the field it breaks and the expected reason
// cannot come from another one.
std::string Bad(const std::string& frame, const std::string& rotated = "<false/>",
    const std::string& offset = "{0,0}", const std::string& sourceSize = "{4,4}")
{
    return FrameEntry("bad.png", frame, rotated, offset, sourceSize);
}

// Cuts one key and its value out of a valid entry. It relies on FrameEntry putting both on a
// single line that ends in a newline. A key that is not there makes erase throw during static
// initialisation, before a test can run.
std::string Without(const std::string& key)
{
    std::string entry = Bad("{{0,0},{4,4}}");
    const std::string open = "<key>" + key + "</key>";
    const size_t start = entry.find(open);
    const size_t end = entry.find('\n', start);
    return entry.erase(start, end - start);
}

// The texture is 64 x 32. {{60,0},{5,4}} ends at 60 + 5 = 65, one pixel too far right, and
// {{0,30},{4,3}} at 30 + 3 = 33, one too low. {{8,8},{-4,4}} would span 4 to 8 across, inside the
// texture, so the sign itself has to be refused. Sixty nines come to about 1e60, beyond a float's
// limit of about 3.4e38. The rotated case ends at 40 + 30 = 70, though unturned it would end at
// 50.
const BrokenFrame kBrokenFrames[] = {
    { "no frame", Without("frame"), "no frame" },
    { "no rotated", Without("rotated"), "no rotated" },
    { "no offset", Without("offset"), "no offset" },
    { "no sourceSize", Without("sourceSize"), "no sourceSize" },
    { "not a dict", "<key>bad.png</key><string>{{0,0},{4,4}}</string>\n", "not a <dict>" },
    { "a size short", Bad("{{0,0},{4}}"), "malformed frame \"{{0,0},{4}}\"" },
    { "a letter", Bad("{{0,0},{4,4O}}"), "malformed frame \"{{0,0},{4,4O}}\"" },
    { "an exponent", Bad("{{0,0},{1e1,4}}"), "malformed frame \"{{0,0},{1e1,4}}\"" },
    { "no digit before the point", Bad("{{.5,0},{4,4}}"), "malformed frame \"{{.5,0},{4,4}}\"" },
    { "no digit after the point", Bad("{{5.,0},{4,4}}"), "malformed frame \"{{5.,0},{4,4}}\"" },
    { "text after it", Bad("{{0,0},{4,4}} x"), "malformed frame \"{{0,0},{4,4}} x\"" },
    { "a negative size", Bad("{{8,8},{-4,4}}"), "malformed frame \"{{8,8},{-4,4}}\"" },
    { "a number beyond a float", Bad("{{0,0},{4," + std::string(60, '9') + "}}"),
        "malformed frame \"{{0,0},{4," + std::string(60, '9') + "}}\"" },
    { "frame not a string",
        "<key>bad.png</key><dict><key>frame</key><integer>4</integer><key>rotated</key><false/><key>offset</"
        "key>"
        "<string>{0,0}</string><key>sourceSize</key><string>{4,4}</string></dict>\n",
        "malformed frame (not a <string>)" },
    { "rotated as text", Bad("{{0,0},{4,4}}", "<string>true</string>"),
        "malformed rotated (not <true/> or <false/>)" },
    { "offset of three", Bad("{{0,0},{4,4}}", "<false/>", "{1,2,3}"), "malformed offset \"{1,2,3}\"" },
    { "offset empty", Bad("{{0,0},{4,4}}", "<false/>", ""), "malformed offset \"\"" },
    { "sourceSize of one", Bad("{{0,0},{4,4}}", "<false/>", "{0,0}", "{4}"), "malformed sourceSize \"{4}\"" },
    { "sourceSize negative", Bad("{{0,0},{4,4}}", "<false/>", "{0,0}", "{4,-4}"),
        "malformed sourceSize \"{4,-4}\"" },
    { "past the right edge", Bad("{{60,0},{5,4}}"), "rectangle outside the 64x32 texture" },
    { "past the bottom", Bad("{{0,30},{4,3}}"), "rectangle outside the 64x32 texture" },
    { "left of the texture", Bad("{{-1,0},{4,4}}"), "rectangle outside the 64x32 texture" },
    { "above the texture", Bad("{{0,-0.5},{4,4}}"), "rectangle outside the 64x32 texture" },
    // Turned, 10 x 30 covers 30 pixels across: only unturned would it fit.
    { "rotated past the right edge", Bad("{{40,0},{10,30}}", "<true/>"),
        "rectangle outside the 64x32 texture" },
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const BrokenFrame& broken, std::ostream* out)
{
    *out << broken.what;
}

class SpriteFrameCacheBrokenFrameTest : public SpriteFrameCacheTest,
                                        public ::testing::WithParamInterface<BrokenFrame> { };

TEST_P(SpriteFrameCacheBrokenFrameTest, IsSkippedWithOneLogLineWhileTheOthersLoad)
{
    const BrokenFrame& broken = GetParam();
    // bad.png lies between the good frames both in document order and in sorted name order (after,
    // bad, before). Whichever way the loader walks them, one good frame follows the broken one and
    // shows that loading went on.
    WriteAtlas(FrameEntry("after.png", "{{0,0},{4,4}}", "<false/>", "{0,0}", "{4,4}") + broken.entry
        + FrameEntry("before.png", "{{4,0},{4,4}}", "<false/>", "{0,0}", "{4,4}"));
    EngineLogRecorder log;

    ASSERT_TRUE(Frames()->addSpriteFramesWithFile(kAtlas)) << broken.what;

    EXPECT_FALSE(Frames()->hasSpriteFrame("bad.png"));
    EXPECT_TRUE(Frames()->hasSpriteFrame("before.png"));
    EXPECT_TRUE(Frames()->hasSpriteFrame("after.png"));
    EXPECT_EQ(2u, Frames()->getSpriteFrameCount());
    // This has to be an ASSERT, since the next check indexes the first entry.
    ASSERT_EQ(1u, log.Calls().size());
    EXPECT_EQ("SpriteFrameCache: skipped the frame bad.png of the atlas ui/hero.plist: " + broken.reason,
        log.Calls()[0].text);
}

// The generator supplies the last part of the test's name, as in
// Frames/SpriteFrameCacheBrokenFrameTest.IsSkippedWithOneLogLineWhileTheOthersLoad/a_size_short.
INSTANTIATE_TEST_SUITE_P(Frames, SpriteFrameCacheBrokenFrameTest, ::testing::ValuesIn(kBrokenFrames),
    [](const ::testing::TestParamInfo<BrokenFrame>& info) { return CaseName(info.param.what); });

struct BrokenAtlas {
    const char* what;
    // What ui/hero.plist holds; none written when empty.
    std::string plist;
    // The line, or for the texture's failures (the texture cache's own
    // lines) the texture's path it names.
    std::string line;
    // True compares the whole logged text with `line`; false searches the text for it.
    bool exact;
};

// This and kNoTexture must stay above kBrokenAtlases: objects in one source file are initialised
// in order of definition, and the table copies from both.
const std::string kGoodFrame = FrameEntry("a.png", "{{0,0},{4,4}}", "<false/>", "{0,0}", "{4,4}");
const std::string kNoTexture
    = "SpriteFrameCache: the atlas ui/hero.plist names no texture (metadata/textureFileName)";

const BrokenAtlas kBrokenAtlases[] = {
    { "no file", "", "SpriteFrameCache: cannot read the atlas ui/hero.plist", true },
    { "not XML", "<plist><dict><key>frames</key>", "SpriteFrameCache: cannot read the atlas ui/hero.plist",
        true },
    { "no root dict", "<plist version=\"1.0\"><array/></plist>",
        "SpriteFrameCache: cannot read the atlas ui/hero.plist", true },
    { "no metadata", "<plist><dict><key>frames</key><dict>" + kGoodFrame + "</dict></dict></plist>",
        kNoTexture, true },
    { "no texture name",
        "<plist><dict><key>frames</key><dict>" + kGoodFrame
            + "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>",
        kNoTexture, true },
    { "a texture name not a string",
        "<plist><dict><key>frames</key><dict>" + kGoodFrame
            + "</dict><key>metadata</key><dict><key>textureFileName</key><true/></dict></dict></plist>",
        kNoTexture, true },
    { "an empty texture name", AtlasText(kGoodFrame, ""), kNoTexture, true },
    { "no frames",
        "<plist><dict><key>metadata</key><dict><key>textureFileName</key><string>hero.png</string></dict>"
        "</dict></plist>",
        "SpriteFrameCache: the atlas ui/hero.plist has no frames <dict>", true },
    { "a missing texture", AtlasText(kGoodFrame, "gone.png"), "ui/gone.png", false },
    { "a damaged texture", AtlasText(kGoodFrame, "broken.png"), "ui/broken.png", false },
};

void PrintTo(const BrokenAtlas& broken, std::ostream* out)
{
    *out << broken.what;
}

class SpriteFrameCacheBrokenAtlasTest : public SpriteFrameCacheTest,
                                        public ::testing::WithParamInterface<BrokenAtlas> { };

TEST_P(SpriteFrameCacheBrokenAtlasTest, AnswersFalseWithOneLogLine)
{
    const BrokenAtlas& broken = GetParam();
    const std::string png = PngBytes(8, 8);
    // A decoy in the root folder: a loader that lost the atlas's folder would find this one, and
    // the check on read paths at the end would catch it.
    Write("hero.png", png);
    Write("ui/hero.png", png);
    // Half of a valid PNG keeps its signature but ends early, so the file can be read but not
    // decoded.
    Write("ui/broken.png", png.substr(0, png.size() / 2));
    // Skipping the write makes "no file" a missing file, not an existing empty one.
    if (!broken.plist.empty())
        Write(kAtlas, broken.plist);
    EngineLogRecorder log;

    EXPECT_FALSE(Frames()->addSpriteFramesWithFile(kAtlas));

    // The texture failures come with a valid frame in the plist, so zero also shows that frames
    // are not added ahead of a usable texture.
    EXPECT_EQ(0u, Frames()->getSpriteFrameCount());
    ASSERT_EQ(1u, log.Calls().size());
    if (broken.exact)
        EXPECT_EQ(broken.line, log.Calls()[0].text);
    else
        EXPECT_NE(std::string::npos, log.Calls()[0].text.find(broken.line)) << log.Calls()[0].text;
    // Nothing outside the atlas's folder was asked for.
    for (const auto& read : m_files.AllReads())
        EXPECT_EQ(0u, read.first.rfind("ui/", 0)) << read.first;
}

INSTANTIATE_TEST_SUITE_P(Atlases, SpriteFrameCacheBrokenAtlasTest, ::testing::ValuesIn(kBrokenAtlases),
    [](const ::testing::TestParamInfo<BrokenAtlas>& info) { return CaseName(info.param.what); });

} // namespace
