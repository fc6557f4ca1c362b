/*
 * Exercises the engine's director: its lifetime, view, running scene, main loop, pausing, caches
 * and teardown. Traced scenes and nodes append their visits, cleanups and deletions to one shared
 * vector, so a test can compare a frame, a scene change or a shutdown with an exact sequence. The
 * fixture begins without a director and with no live Ref, serves two small PNGs from memory, and
 * requires the live count to be back at zero after the director is destroyed.
 */
#include "engine/Director.h"

#include "PngWriter.h"
#include "engine/AutoreleasePool.h"
#include "engine/FileUtils.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A node or scene that notes its visits, cleanups and destruction.
template <typename Base> class Traced : public Base {
public:
    // The pool owns the first reference. An object that nothing else retains is therefore deleted
    // at the next drain, so it has to be added to a parent, run as a scene or retained before then
    // if it is to last.
    static Traced* create(std::vector<std::string>* trace, const std::string& name)
    {
        auto* object = new Traced(trace, name);
        object->autorelease();
        return object;
    }
    // Runs inside the visit, before the children's.
    std::function<void()> onVisit;
    // Runs from the destructor, after the "delete" entry is written. It lets a test create a new
    // object in the middle of a pool drain.
    std::function<void()> onDestroy;

    void visit() override
    {
        m_trace->push_back("visit " + m_name);
        if (onVisit)
            onVisit();
        Base::visit();
    }
    void cleanup() override
    {
        m_trace->push_back("cleanup " + m_name);
        // The entry is written before this call carries the cleanup on to the children, so a
        // parent's line comes before its child's.
        Base::cleanup();
    }

protected:
    // Protected, so a test cannot delete a traced object directly and its lifetime stays with the
    // reference count.
    ~Traced() override
    {
        m_trace->push_back("delete " + m_name);
        if (onDestroy)
            onDestroy();
    }

private:
    Traced(std::vector<std::string>* trace, const std::string& name)
        : m_trace(trace)
        , m_name(name)
    {
    }
    // Borrowed, and still written to by the destructor, so the vector must outlive the object.
    std::vector<std::string>* m_trace;
    std::string m_name;
};
using TracedScene = Traced<engine::Scene>;
using TracedNode = Traced<engine::Node>;

// A `width` x `height` RGBA PNG.
std::string PngBytes(unsigned width, unsigned height)
{
    // Four bytes per pixel: a 2 x 2 image needs 16. The cast comes first so that the whole product
    // is computed as size_t.
    const std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0x7f);
    std::vector<unsigned char> png;
    std::string error;
    if (!qotool::WriteRgbaPng(width, height, pixels.data(), png, error))
        return std::string();
    return std::string(png.begin(), png.end());
}

// Files the engine reads, answered from memory.
class MemoryFiles final : public engine::FileUtilsDelegate {
public:
    std::map<std::string, std::string> files;

    const char* fullPathForFilename(const char* path) override { return path; }
    bool isFileExist(const char* path) override { return files.count(path) != 0; }
    unsigned char* getFileData(const char* path, const char*, unsigned long* size) override
    {
        const auto found = files.find(path);
        if (found == files.end())
            return nullptr;
        // The buffer passes to the reader, so it is a fresh new[] copy and not a pointer into the
        // map.
        auto* bytes = new unsigned char[found->second.size()];
        std::memcpy(bytes, found->second.data(), found->second.size());
        *size = found->second.size();
        return bytes;
    }
};

// Starts and ends without a director, with an empty pool and nothing alive.
class Director : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters. Destroying the director first lets go of its scene and caches, and
        // clearing the pool then drops what is left there, so that the live count can be required
        // to be zero. The engine:: prefix is needed because plain Director names the fixture here.
        engine::Director::destroyInstance();
        engine::AutoreleasePool::getInstance()->clear();
        ASSERT_EQ(engine::Ref::getLiveCount(), 0u);
        files.files["a.png"] = PngBytes(2, 2);
        files.files["b.png"] = PngBytes(4, 1);
        engine::FileUtils::getInstance()->setDelegate(&files);
    }
    void TearDown() override
    {
        engine::Director::destroyInstance();
        // The singleton outlives this fixture, so it must not keep a pointer to the files member.
        engine::FileUtils::getInstance()->setDelegate(nullptr);
        EXPECT_EQ(engine::Ref::getLiveCount(), 0u);
    }

    // A scene with one child; the scene's name is `name`, the child's
    // `name` + " child".
    TracedScene* SceneWith(const std::string& name)
    {
        // Both objects start in the pool, and the scene also holds its child. If the scene is
        // never run or retained, the next drain deletes them both.
        TracedScene* scene = TracedScene::create(&trace, name);
        scene->addChild(TracedNode::create(&trace, name + " child"));
        return scene;
    }

    // Outlives TearDown, which destroys the running scene.
    std::vector<std::string> trace;
    MemoryFiles files;
};

// Releases `object` when the last copy goes: lets a callback own a reference.
std::shared_ptr<engine::Ref> Holding(engine::Ref* object)
{
    // The Ref count rises by one however many copies of the shared_ptr are made, and the deleter
    // gives that one back with release() instead of delete. Retaining here is what lets the object
    // survive a pool drain while a callback holds it.
    object->retain();
    return std::shared_ptr<engine::Ref>(object, [](engine::Ref* held) { held->release(); });
}

} // namespace

TEST_F(Director, IsCreatedOnFirstUseAndDestroyedWithItsSceneAndView)
{
    EXPECT_FALSE(engine::Director::hasInstance());
    engine::Director* director = engine::Director::getInstance();
    ASSERT_NE(director, nullptr);
    EXPECT_TRUE(engine::Director::hasInstance());
    EXPECT_EQ(engine::Director::getInstance(), director);

    // The director takes ownership of the view, so the test never deletes it.
    director->setOpenGLView(new engine::GLView("view"));
    director->runWithScene(SceneWith("scene"));
    engine::Director::destroyInstance();

    EXPECT_FALSE(engine::Director::hasInstance());
    // No frame has run, so the pool still held the scene and its child besides the director. The
    // two deletions show that destroyInstance drains the pool too, after the cleanup has gone
    // through the whole scene.
    EXPECT_EQ(trace,
        (std::vector<std::string> {
            "cleanup scene", "cleanup scene child", "delete scene", "delete scene child" }));
    EXPECT_EQ(engine::Ref::getLiveCount(), 0u);
    // A new director starts afresh.
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), nullptr);
    EXPECT_EQ(engine::Director::getInstance()->getOpenGLView(), nullptr);
}

TEST_F(Director, KeepsProjectionIntervalAndView)
{
    engine::Director* director = engine::Director::getInstance();
    director->setProjection(engine::Projection::_2D);
    director->setAnimationInterval(1.0 / 30);
    EXPECT_EQ(director->getProjection(), engine::Projection::_2D);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);

    auto* first = new engine::GLView("first");
    director->setOpenGLView(first);
    // Setting the view that is already held must keep it. Deleting the old view without comparing
    // the pointers would leave the director with a dangling one.
    director->setOpenGLView(first);
    EXPECT_EQ(director->getOpenGLView(), first);
    // Replacing the view deletes the old one (a leak or double delete shows
    // under the sanitizer build).
    auto* second = new engine::GLView("second");
    director->setOpenGLView(second);
    EXPECT_EQ(director->getOpenGLView(), second);
}

TEST_F(Director, WinSizeIsTheDesignResolutionOnceSet)
{
    engine::Director* director = engine::Director::getInstance();
    // With no view the width is zero. The view's frame size, 720 x 1280, answers next, until the
    // design resolution of 640 x 960 takes its place.
    EXPECT_FLOAT_EQ(director->getWinSize().width, 0);

    auto* view = new engine::GLView("view");
    view->setFrameSize(720, 1280);
    director->setOpenGLView(view);
    EXPECT_FLOAT_EQ(director->getWinSize().width, 720);
    EXPECT_FLOAT_EQ(director->getWinSize().height, 1280);

    view->setDesignResolutionSize(640, 960, engine::ResolutionPolicy::NO_BORDER);
    EXPECT_FLOAT_EQ(director->getWinSize().width, 640);
    EXPECT_FLOAT_EQ(director->getWinSize().height, 960);
}

TEST_F(Director, TheRunningSceneIsRetained)
{
    engine::Director* director = engine::Director::getInstance();
    TracedScene* scene = SceneWith("first");
    director->runWithScene(scene);
    // One reference belongs to the pool, from create, and one to the director, from runWithScene.
    EXPECT_EQ(scene->getReferenceCount(), 2u);
    // The same scene again, or none: nothing changes.
    director->runWithScene(scene);
    director->replaceScene(scene);
    director->runWithScene(nullptr);
    EXPECT_EQ(scene->getReferenceCount(), 2u);
    EXPECT_EQ(director->getRunningScene(), scene);

    // The frame ends by draining the pool, which takes the count from 2 to 1 and leaves the
    // director as the sole holder.
    director->mainLoop();
    EXPECT_EQ(scene->getReferenceCount(), 1u);
    EXPECT_EQ(trace, (std::vector<std::string> { "visit first", "visit first child" }));
}

TEST_F(Director, TheOldSceneIsCleanedUpThenReleased)
{
    struct Case {
        const char* name;
        // Whether a frame drains the pool before the replacement, leaving the
        // director the old scene's only holder.
        bool drainedFirst;
        std::vector<std::string> atReplace;
        std::vector<std::string> atNextFrame;
    };
    // In both rows the cleanup happens inside replaceScene, and only the deletion moves. When the
    // pool still holds the first scene, its deletion waits for the drain at the end of the next
    // frame, after the second scene has been visited.
    const Case cases[] = {
        { "held by the director only", true,
            { "cleanup first", "cleanup first child", "delete first", "delete first child" },
            { "visit second", "visit second child" } },
        { "still in the pool", false, { "cleanup first", "cleanup first child" },
            { "visit second", "visit second child", "delete first", "delete first child" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        engine::Director* director = engine::Director::getInstance();
        TracedScene* first = SceneWith("first");
        director->runWithScene(first);
        // Cleanup has to unschedule this callback. In the second row the child is still alive when
        // the next frame starts, so a callback left in place could still run and change the count.
        first->getChildren()[0]->schedule([&](float) { ++runs; });
        if (c.drainedFirst)
            director->mainLoop();
        // A baseline is needed because the drained row runs a frame before the replacement, which
        // may already have ticked the callback.
        const int runsBefore = runs;
        trace.clear();

        TracedScene* second = SceneWith("second");
        director->replaceScene(second);
        EXPECT_EQ(trace, c.atReplace);
        EXPECT_EQ(director->getRunningScene(), second);

        trace.clear();
        director->mainLoop();
        EXPECT_EQ(trace, c.atNextFrame);
        EXPECT_EQ(runs, runsBefore);
        // Gives the next row a new director. The entries this teardown adds to the trace are
        // dropped by the clear that precedes the next replacement.
        engine::Director::destroyInstance();
    }
}

TEST_F(Director, ASceneReplacedDuringItsVisitLivesToTheEndOfIt)
{
    engine::Director* director = engine::Director::getInstance();
    TracedScene* first = TracedScene::create(&trace, "first");
    director->runWithScene(first);
    // Drains the pool, so the director alone holds the first scene when the next frame replaces it
    // in the middle of its visit.
    director->mainLoop();
    // Created after that drain; made earlier, it would have been deleted before anything retained
    // it.
    TracedScene* second = TracedScene::create(&trace, "second");
    first->onVisit = [&] {
        director->replaceScene(second);
        trace.push_back("replaced");
    };
    trace.clear();

    director->mainLoop();

    // "delete first" after "replaced" shows that the loop keeps the scene alive until its visit
    // has returned, although the director has already let go of it. The second scene is running by
    // then but gets no visit in this frame.
    EXPECT_EQ(
        trace, (std::vector<std::string> { "visit first", "cleanup first", "replaced", "delete first" }));
    EXPECT_EQ(director->getRunningScene(), second);
}

TEST_F(Director, MainLoopTicksLoadsVisitsThenDrains)
{
    std::vector<float> deltas;
    engine::Director* director = engine::Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    TracedScene* scene = SceneWith("scene");
    director->runWithScene(scene);
    // Runs before the callbacks below are registered. That is why the frame, visit and tick counts
    // end at 2 while the callback sees a single delta.
    director->mainLoop();
    trace.clear();
    director->getScheduler()->schedule([&](float dt) {
        deltas.push_back(dt);
        trace.push_back("tick");
        // Nothing retains this node, so its "delete" entry marks the point in the frame where the
        // pool drains, here after the visits.
        TracedNode::create(&trace, "temporary");
    });
    director->getTextureCache()->addImageAsync(
        "a.png", [&](engine::Texture2D* texture) { trace.push_back(texture ? "loaded" : "load failed"); });

    director->mainLoop();

    EXPECT_EQ(trace,
        (std::vector<std::string> {
            "tick", "loaded", "visit scene", "visit scene child", "delete temporary" }));
    // The tick receives the configured animation interval and not a measured time, which makes an
    // exact comparison possible.
    EXPECT_EQ(deltas, (std::vector<float> { 1.0f / 60 }));
    EXPECT_EQ(director->getScheduler()->getTickCount(), 2u);
    EXPECT_EQ(director->getTextureCache()->getPendingAsyncCount(), 0u);
    EXPECT_NE(director->getTextureCache()->getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(scene->getVisitCount(), 2u);
    EXPECT_EQ(scene->getChildren()[0]->getVisitCount(), 2u);
    EXPECT_EQ(director->getTotalFrames(), 2u);
    EXPECT_EQ(engine::AutoreleasePool::getInstance()->getObjectCount(), 0u);
}

TEST_F(Director, WhilePausedNothingTicksOrDrawsButThePoolDrains)
{
    engine::Director* director = engine::Director::getInstance();
    // A plain scene, so the trace holds nothing but the node made while paused.
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    int ticks = 0, loads = 0;
    director->getScheduler()->schedule([&](float) { ++ticks; });
    director->mainLoop();

    director->pause();
    EXPECT_TRUE(director->isPaused());
    director->getTextureCache()->addImageAsync("a.png", [&](engine::Texture2D*) { ++loads; });
    TracedNode::create(&trace, "made while paused");
    director->mainLoop();
    EXPECT_EQ(trace, (std::vector<std::string> { "delete made while paused" }));
    director->mainLoop();
    // The one tick, visit and counted frame come from the mainLoop before the pause. The queued
    // load is kept and not dropped: it stays pending through two paused frames and completes in
    // the first frame after resume.
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(director->getTextureCache()->getPendingAsyncCount(), 1u);
    EXPECT_EQ(scene->getVisitCount(), 1u);
    EXPECT_EQ(director->getTotalFrames(), 1u);

    director->resume();
    EXPECT_FALSE(director->isPaused());
    director->mainLoop();
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(scene->getVisitCount(), 2u);
    EXPECT_EQ(director->getTotalFrames(), 2u);
}

TEST_F(Director, MainLoopWithoutASceneStillTicksAndCounts)
{
    engine::Director* director = engine::Director::getInstance();
    director->mainLoop();
    // With no scene there is nothing to visit, yet the scheduler and the frame counter still
    // advance by one.
    EXPECT_EQ(director->getScheduler()->getTickCount(), 1u);
    EXPECT_EQ(director->getTotalFrames(), 1u);
}

TEST_F(Director, PurgeEmptiesTheTextureAndFrameCaches)
{
    engine::Director* director = engine::Director::getInstance();
    // The bytes come from the fixture's in-memory files: a.png is 2 x 2 pixels, so the 1 x 1 frame
    // rectangle below fits inside it.
    engine::Texture2D* texture = director->getTextureCache()->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(director->getTextureCache()->addImage("b.png"), nullptr);
    engine::SpriteFrame* frame = engine::SpriteFrame::create(
        texture, engine::Rect(0, 0, 1, 1), false, engine::Vec2(), engine::Size(1, 1));
    ASSERT_NE(frame, nullptr);
    director->getSpriteFrameCache()->addSpriteFrame(frame, "a_01");

    director->purgeCachedData();

    // These checks ask the caches by count and by name. Whether the objects themselves are gone is
    // settled by the live count in TearDown.
    EXPECT_EQ(director->getTextureCache()->getTextureCount(), 0u);
    EXPECT_EQ(director->getTextureCache()->getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(director->getSpriteFrameCache()->getSpriteFrameCount(), 0u);
    EXPECT_FALSE(director->getSpriteFrameCache()->hasSpriteFrame("a_01"));
}

TEST_F(Director, DestroyInstanceLeavesNothingAlive)
{
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(new engine::GLView("view"));
    TracedScene* scene = SceneWith("scene");
    engine::Node* branch = TracedNode::create(&trace, "branch");
    scene->addChild(branch);
    branch->addChild(TracedNode::create(&trace, "leaf"));
    director->runWithScene(scene);

    // Callbacks, a queued load and the caches each hold objects.
    branch->schedule([held = Holding(TracedNode::create(&trace, "held by node"))](float) {});
    director->getScheduler()->schedule(
        [held = Holding(TracedNode::create(&trace, "held by callback"))](float) {});
    // After this drain the nodes held by the two callbacks live through those callbacks alone, so
    // they can die only if the director's teardown destroys the callbacks.
    director->mainLoop();
    // Queued after the last frame, so the load is still pending at shutdown and its callback has
    // to be destroyed without a frame to run it.
    director->getTextureCache()->addImageAsync(
        "b.png", [held = Holding(TracedNode::create(&trace, "held by load"))](engine::Texture2D*) {});
    engine::Texture2D* texture = director->getTextureCache()->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    director->getSpriteFrameCache()->addSpriteFrame(
        engine::SpriteFrame::create(
            texture, engine::Rect(0, 0, 2, 2), false, engine::Vec2(), engine::Size(2, 2)),
        "a_01");
    // Made this frame: still in the pool. Its destruction makes another.
    TracedNode::create(&trace, "undrained")->onDestroy
        = [this] { TracedNode::create(&trace, "made by a drain"); };
    // Eight traced objects exist at this point, from "scene" to "undrained". More than eight means
    // that something untraced, such as the texture or the sprite frame, is counted as well.
    EXPECT_GT(engine::Ref::getLiveCount(), 8u);
    trace.clear();

    // Draining "undrained" puts a new object into the pool, so a single pass over what the pool
    // held at the start would leave that one behind. The teardown has to go on until the pool is
    // empty.
    engine::Director::destroyInstance();

    EXPECT_EQ(engine::Ref::getLiveCount(), 0u);
    EXPECT_EQ(engine::AutoreleasePool::getInstance()->getObjectCount(), 0u);
    for (const char* name : { "scene", "scene child", "branch", "leaf", "held by node", "held by callback",
             "held by load", "undrained", "made by a drain" }) {
        // The order is left open, but each name must be deleted exactly once. Whole strings are
        // compared, so "delete scene child" does not count towards "scene".
        EXPECT_EQ(std::count(trace.begin(), trace.end(), std::string("delete ") + name), 1) << name;
    }
}
