/*
 * Runs the application shell on a clock that moves only when a test sets it. SetUp installs that
 * clock and fills the host values before Launch creates the view and the shell. FrameAt sets the
 * shared millisecond counter and runs one frame, and RunFrames repeats this at even spacing.
 * TearDown takes the engine, shell and director down in that order, then resets the process-wide
 * state that would otherwise reach the next test.
 */
#include "ShellFixture.h"

#include "EnvRelay.h"
#include "QoLog.h"
#include "QoTime.h"

#include <engine/Director.h>
#include <engine/HostValues.h>
#include <engine/Log.h>

namespace {

uint32_t g_clockMs = 0;

uint32_t TestClock()
{
    return g_clockMs;
}

} // namespace

void ShellTest::SetUp()
{
    SetClock(0);
    QoSetTimeSource(&TestClock);
    engine::HostValues& host = engine::GetHostValues();
    host = engine::HostValues();
    host.externalAssetPath = m_dir / "res/";
    host.externalDocPath = Doc();
    host.externalOperatorPath = m_dir / "op/";
    host.packageName = "com.velmora.qo";
    host.packageVersion = 7;
    host.packageVersionName = "1.7.0";
    host.deviceId = " device-1\r";
    host.deviceName = "Pixel 7";
}

void ShellTest::TearDown()
{
    if (IEnvAdapter::GetInstance())
        CEnvRelay::GetInstance()->DestroyEngine();
    m_app.reset();
    if (engine::Director::hasInstance())
        engine::Director::destroyInstance();
    engine::GetHostValues() = engine::HostValues();
    engine::SetLogHook(nullptr);
    LogInit("");
    QoSetTimeSource(nullptr);
}

bool ShellTest::Launch()
{
    // The entry asks the director for its view, which brings the director up.
    if (engine::Director::getInstance()->getOpenGLView())
        return false;
    auto* view = new engine::GLView("test");
    view->setFrameSize(720, 1280);
    m_app = std::make_unique<AppShell>(view);
    return m_app->run();
}

void ShellTest::SetClock(uint32_t ms)
{
    g_clockMs = ms;
}

ShellTest::Frame ShellTest::FrameAt(uint32_t ms)
{
    SetClock(ms);
    // FrameStep reports only drawing, so a process step shows up as a changed tick; the old tick
    // must be taken first.
    const int32_t tick = m_app->GetLastProcessTick();
    const bool drawn = m_app->FrameStep(0.016f);
    return Frame { m_app->GetLastProcessTick() != tick, drawn };
}

void ShellTest::RunFrames(uint32_t first, uint32_t step, uint32_t count, std::vector<uint32_t>& processed,
    std::vector<uint32_t>& drawn)
{
    for (uint32_t i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps: first 0xFFFFFFF0 with step 0x20 gives 0x10 for the second
        // frame.
        const uint32_t ms = first + i * step;
        const Frame frame = FrameAt(ms);
        if (frame.bProcessed)
            processed.push_back(ms);
        if (frame.bDrawn)
            drawn.push_back(ms);
    }
}
