#include "EnvRelay.h"
#include "EnvRoot.h"
#include "ShellFixture.h"

#include <engine/Director.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

using Times = std::vector<uint32_t>;

// Host frames every 5 ms from 20 ms: a process step on the first frame at or
// after each 16 ms boundary.
const Times kStepsEvery5ms = { 20, 35, 50, 65, 80, 100, 115, 130, 145, 160, 180, 195 };

class FramePacingTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(Launch());
    }
    static CEnvRoot& Root() { return *CEnvRoot::GetSingleton(); }
};

TEST_F(FramePacingTest, FrameIntervalDecidesWhichProcessedFramesAreDrawn)
{
    struct Case {
        const char* name;
        bool bSetRates;
        uint8_t ucMaxRender;
        uint8_t ucProcess;
        uint32_t uFrames; // 5 ms apart from 20 ms
        Times draws;
    };
    const Case cases[] = {
        { "defaults (16 ms)", false, 0, 0, 37, kStepsEvery5ms },
        { "render rate 30 (33 ms)", true, 30, 30, 37, { 35, 70, 100, 135, 165, 200 } },
        { "render rate 100 (10 ms acts as 16)", true, 100, 100, 37, kStepsEvery5ms },
        { "render rate 0 (1000 ms), process rate 0", true, 0, 0, 417, { 1000, 2000 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.bSetRates)
            Root().ApplySystemFrameRates(c.ucMaxRender, c.ucProcess);
        Times processed;
        Times drawn;
        RunFrames(20, 5, c.uFrames, processed, drawn);
        // The process step follows the relay, which always answers 60.
        ASSERT_GE(processed.size(), kStepsEvery5ms.size());
        EXPECT_EQ(kStepsEvery5ms, Times(processed.begin(), processed.begin() + kStepsEvery5ms.size()));
        EXPECT_EQ(c.draws, drawn);
        EXPECT_EQ(c.draws.size(), engine::Director::getInstance()->getTotalFrames());
    }
}

TEST_F(FramePacingTest, RelayAlwaysAnswersSixtyStepsASecond)
{
    Root().ApplySystemFrameRates(30, 0);
    EXPECT_EQ(1, Root().GetProcessFrameRate());
    EXPECT_EQ(60, CEnvRelay::GetInstance()->GetProcessFrameRate());
    EXPECT_EQ(33, CEnvRelay::GetInstance()->GetFrameInterval());
}

TEST_F(FramePacingTest, StallGivesOneStepAndOneDrawAndSkipsMissedIntervals)
{
    EXPECT_TRUE(FrameAt(20).bDrawn);
    const Frame late = FrameAt(120);
    EXPECT_TRUE(late.bProcessed);
    EXPECT_TRUE(late.bDrawn);
    EXPECT_EQ(112, m_app->GetLastProcessTick());
    EXPECT_EQ(112, m_app->GetLastRenderTick());
    EXPECT_FALSE(m_app->IsProcessedSinceDraw());
    const Frame next = FrameAt(125);
    EXPECT_FALSE(next.bProcessed);
    EXPECT_FALSE(next.bDrawn);
    EXPECT_EQ(2u, engine::Director::getInstance()->getTotalFrames());
    EXPECT_TRUE(FrameAt(128).bProcessed);
}

// A frame is drawn only after a process step, however long the wait.
TEST_F(FramePacingTest, DrawWaitsForAProcessStep)
{
    Root().ApplySystemFrameRates(30, 60);
    const Frame first = FrameAt(20);
    EXPECT_TRUE(first.bProcessed);
    EXPECT_FALSE(first.bDrawn);
    EXPECT_TRUE(m_app->IsProcessedSinceDraw());
    EXPECT_TRUE(FrameAt(33).bDrawn);
    EXPECT_FALSE(FrameAt(33).bDrawn);
    EXPECT_EQ(33, m_app->GetLastRenderTick());
}

// The clock wraps after about 49.7 days; pacing carries on across it.
TEST_F(FramePacingTest, PacingCarriesOnAcrossTheClockWrap)
{
    const uint32_t start = 0xFFFFFFA0u; // a whole number of 16 ms intervals, 96 ms before the wrap
    Times processed;
    Times drawn;
    RunFrames(start, 5, 37, processed, drawn);
    Times expected = { start };
    for (uint32_t offset : { 20u, 35u, 50u, 65u, 80u, 100u, 115u, 130u, 145u, 160u, 180u })
        expected.push_back(start + offset);
    EXPECT_EQ(expected, processed);
    EXPECT_EQ(expected, drawn);
}

TEST_F(FramePacingTest, ThrowingFrameReportsFalseAndTheNextStartsAfresh)
{
    bool thrown = false;
    engine::Director::getInstance()->getScheduler()->schedule([&](float) {
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("a node update failed");
        }
    });
    EXPECT_FALSE(FrameAt(20).bDrawn);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(16, m_app->GetLastProcessTick());
    EXPECT_EQ(0, m_app->GetLastRenderTick());
    EXPECT_TRUE(m_app->IsProcessedSinceDraw());

    const Frame next = FrameAt(25);
    EXPECT_FALSE(next.bProcessed);
    EXPECT_TRUE(next.bDrawn);
    EXPECT_EQ(16, m_app->GetLastRenderTick());
    EXPECT_EQ(1u, engine::Director::getInstance()->getTotalFrames());
}

class UnlaunchedShellTest : public ShellTest { };

TEST_F(UnlaunchedShellTest, FrameStepDoesNothingBeforeALaunch)
{
    m_app = std::make_unique<AppShell>(new engine::GLView("unused"));
    for (uint32_t ms : { 0u, 20u, 1000u }) {
        SetClock(ms);
        EXPECT_FALSE(m_app->FrameStep(0.016f));
    }
    EXPECT_EQ(0, m_app->GetLastProcessTick());
    EXPECT_EQ(0, m_app->GetLastRenderTick());
    EXPECT_FALSE(m_app->IsLaunched());
    EXPECT_FALSE(engine::Director::hasInstance());
}

// Launch without a director fails before anything is created.
TEST_F(UnlaunchedShellTest, LaunchWithoutADirectorFails)
{
    m_app = std::make_unique<AppShell>(new engine::GLView("unused"));
    EXPECT_FALSE(m_app->run());
    EXPECT_FALSE(m_app->IsLaunched());
    EXPECT_EQ(nullptr, IEnvAdapter::GetInstance());
    SetClock(100);
    EXPECT_FALSE(m_app->FrameStep(0.016f));
    EXPECT_EQ(0, m_app->GetLastProcessTick());
}

} // namespace
