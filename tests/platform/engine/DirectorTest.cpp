#include "engine/Director.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A scene node that notes its visits and its destruction.
class TracingNode : public engine::Node {
public:
    TracingNode(std::vector<std::string>* trace, std::string name)
        : m_trace(trace)
        , m_name(std::move(name))
    {
    }
    ~TracingNode() override { m_trace->push_back("delete " + m_name); }
    void visit() override
    {
        m_trace->push_back("visit " + m_name);
        engine::Node::visit();
    }

private:
    std::vector<std::string>* m_trace;
    std::string m_name;
};

engine::Scene* SceneWith(std::vector<std::string>* trace, const std::string& name)
{
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(new TracingNode(trace, name));
    return scene;
}

class Director : public ::testing::Test {
protected:
    void SetUp() override { engine::Director::destroyInstance(); }
    void TearDown() override { engine::Director::destroyInstance(); }

    // Outlives TearDown, which deletes the running scene.
    std::vector<std::string> trace;
};

} // namespace

TEST_F(Director, IsCreatedOnFirstUseAndDestroyedWithItsSceneAndView)
{
    EXPECT_FALSE(engine::Director::hasInstance());
    engine::Director* director = engine::Director::getInstance();
    ASSERT_NE(director, nullptr);
    EXPECT_TRUE(engine::Director::hasInstance());
    EXPECT_EQ(engine::Director::getInstance(), director);

    director->setOpenGLView(new engine::GLView("view"));
    director->runWithScene(SceneWith(&trace, "scene"));
    engine::Director::destroyInstance();

    EXPECT_FALSE(engine::Director::hasInstance());
    EXPECT_EQ(trace, (std::vector<std::string> { "delete scene" }));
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

TEST_F(Director, RunWithSceneReplacesAndDeletesTheRunningScene)
{
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* first = SceneWith(&trace, "first");
    director->runWithScene(first);
    director->runWithScene(first);
    EXPECT_TRUE(trace.empty());

    engine::Scene* second = SceneWith(&trace, "second");
    director->runWithScene(second);
    EXPECT_EQ(director->getRunningScene(), second);
    EXPECT_EQ(trace, (std::vector<std::string> { "delete first" }));

    trace.clear();
    director->mainLoop();
    EXPECT_EQ(trace, (std::vector<std::string> { "visit second" }));
}

TEST_F(Director, MainLoopTicksLoadsThenVisitsTheScene)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileText(dir / "a.png", "aaa"));
    std::vector<float> deltas;
    engine::Director* director = engine::Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    engine::Scene* scene = SceneWith(&trace, "node");
    director->runWithScene(scene);
    director->getScheduler()->schedule([&](float dt) {
        deltas.push_back(dt);
        trace.push_back("tick");
    });
    director->getTextureCache()->addImageAsync(dir / "a.png",
        [&](engine::Texture* texture) { trace.push_back(texture ? "loaded" : "load failed"); });

    director->mainLoop();

    EXPECT_EQ(trace, (std::vector<std::string> { "tick", "loaded", "visit node" }));
    EXPECT_EQ(deltas, (std::vector<float> { 1.0f / 60 }));
    EXPECT_EQ(director->getScheduler()->getTickCount(), 1u);
    EXPECT_EQ(director->getTextureCache()->getPendingAsyncCount(), 0u);
    EXPECT_NE(director->getTextureCache()->getTextureForKey(dir / "a.png"), nullptr);
    EXPECT_EQ(scene->getVisitCount(), 1u);
    EXPECT_EQ(director->getTotalFrames(), 1u);

    director->mainLoop();
    EXPECT_EQ(scene->getVisitCount(), 2u);
    EXPECT_EQ(scene->getChildren()[0]->getVisitCount(), 2u);
    EXPECT_EQ(director->getTotalFrames(), 2u);
}

TEST_F(Director, NothingTicksOrDrawsWhilePaused)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileText(dir / "a.png", "aaa"));
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    int ticks = 0, loads = 0;
    director->getScheduler()->schedule([&](float) { ++ticks; });
    director->mainLoop();

    director->pause();
    EXPECT_TRUE(director->isPaused());
    director->getTextureCache()->addImageAsync(dir / "a.png", [&](engine::Texture*) { ++loads; });
    director->mainLoop();
    director->mainLoop();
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
    EXPECT_EQ(director->getScheduler()->getTickCount(), 1u);
    EXPECT_EQ(director->getTotalFrames(), 1u);
}

TEST_F(Director, PurgeEmptiesTheTextureAndFrameCaches)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileText(dir / "a.png", "aaa"));
    ASSERT_TRUE(WriteFileText(dir / "b.png", "bbb"));
    engine::Director* director = engine::Director::getInstance();
    ASSERT_NE(director->getTextureCache()->addImage(dir / "a.png"), nullptr);
    ASSERT_NE(director->getTextureCache()->addImage(dir / "b.png"), nullptr);
    director->getSpriteFrameCache()->addSpriteFrame("a_01", dir / "a.png");

    director->purgeCachedData();

    EXPECT_EQ(director->getTextureCache()->getTextureCount(), 0u);
    EXPECT_EQ(director->getTextureCache()->getTextureForKey(dir / "a.png"), nullptr);
    EXPECT_EQ(director->getSpriteFrameCache()->getSpriteFrameCount(), 0u);
    EXPECT_FALSE(director->getSpriteFrameCache()->hasSpriteFrame("a_01"));
}
