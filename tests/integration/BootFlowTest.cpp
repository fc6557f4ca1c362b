// A launch, a second of host frames and the teardown, as the host drives them,
// checked by what they leave on disk.

#include "AppShell.h"
#include "EnvRelay.h"
#include "LogCapture.h"
#include "QoLog.h"
#include "QoTime.h"
#include "TempDir.h"

#include <ctime>
#include <engine/Director.h>
#include <engine/HostValues.h>
#include <engine/Log.h>
#include <gtest/gtest.h>
#include <string>

namespace {

uint32_t g_clockMs = 0;

uint32_t TestClock()
{
    return g_clockMs;
}

struct tm July9th2013()
{
    struct tm day = {};
    day.tm_year = 113;
    day.tm_mon = 6;
    day.tm_mday = 9;
    day.tm_hour = 8;
    day.tm_min = 30;
    return day;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(BootFlow, LaunchFramesTeardownLeaveTheLogAndTheVariableFile)
{
    TempDir dir;
    const std::string doc = dir / "doc/";
    engine::HostValues& host = engine::GetHostValues();
    host.externalAssetPath = dir / "res/";
    host.externalDocPath = doc;
    host.packageName = "com.velmora.qo";
    host.packageVersion = 4;
    host.packageVersionName = "1.4";
    host.deviceId = "device-9";
    host.deviceName = "Pixel 7";
    QoSetTimeSource(&TestClock);
    QoLogSetCalendar(&July9th2013);
    LogCapture log;

    auto* view = new engine::GLView("integration");
    view->setFrameSize(1080, 1920);
    ASSERT_EQ(nullptr, engine::Director::getInstance()->getOpenGLView());
    {
        AppShell app(view);
        ASSERT_TRUE(app.run());
        int draws = 0;
        int steps = 0;
        for (uint32_t frame = 1; frame <= 60; ++frame) {
            g_clockMs = frame * 1000 / 60;
            const int32_t tick = app.GetLastProcessTick();
            draws += app.FrameStep(1.0f / 60) ? 1 : 0;
            steps += app.GetLastProcessTick() != tick ? 1 : 0;
        }
        // 1000/60 ms host frames against a 16 ms step: one step (and draw) per frame.
        EXPECT_EQ(60, steps);
        EXPECT_EQ(60, draws);
        EXPECT_EQ(60u, engine::Director::getInstance()->getTotalFrames());
        CEnvRelay::GetInstance()->DestroyEngine();
        // The script host is gone with the teardown.
        engine::Log("engine report for %s", "missing.png");
    }
    engine::Director::destroyInstance();
    engine::SetLogHook(nullptr);
    QoSetTimeSource(nullptr);
    QoLogSetCalendar(nullptr);

    EXPECT_TRUE(log.Has("EnvAdapter CreateInstance beg"));
    EXPECT_FALSE(log.Contains("*IF_NOT("));
    const std::string logText = ReadFileText(doc + "2013_7_9.log");
    // Logged before the boot set the log folder: the platform log only.
    EXPECT_EQ(0u, CountOf(logText, "EnvAdapter CreateInstance beg"));
    // Without a script host the engine's report is the missing-manager line and the text.
    EXPECT_EQ(1u, CountOf(logText, " line of include/TSingleton* -- 2013-7-9 8:30:0\n"));
    EXPECT_EQ(1u, CountOf(logText, "engine report for missing.png -- 2013-7-9 8:30:0\n"));
    EXPECT_EQ(
        "<Con GV_Version=\"4\"\n\t\tGV_Res_Version=\"0\"/>\n\n", ReadFileText(doc + "var/Variable.xml"));
    LogInit("");
}

} // namespace
