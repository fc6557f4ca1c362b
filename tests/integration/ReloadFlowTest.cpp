// A reload asked for by a script, driven as the host drives it (no Java VM):
// the next frame rebuilds the runtime, the fresh script state has the script
// API again, the old state's collected objects go with it, and an object a
// script made with `new` and never deleted stays with the tracker until the
// teardown's leak report names the binding.

#include "AppShell.h"
#include "EnvRelay.h"
#include "EnvRoot.h"
#include "GameScript/QoLua.h"
#include "IQoMemery.h"
#include "LogCapture.h"
#include "LuaCallRecorder.h"
#include "PackagedLaunch.h"
#include "QoLog.h"
#include "QoTime.h"
#include "TempDir.h"

#include <engine/Director.h>
#include <engine/Log.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace {

const char kBinding[] = "EnvShell/GameScript/LuaExport";

// Each start records whether it is a reload's.
const std::string kHostAdapter = std::string(kLuaCallRecorder) + R"(
function OnSysStartup() RecordCall('OnSysStartup', CEnvRoot:GetSingleton():IsReloading()) end
function OnProcess() end
function OnSysShutdown() end
RecordCallsTo({ 'OnDeviceToken' })
)";

using Calls = std::vector<std::string>;

lua_State* ScriptState()
{
    return CQoLua::HasSingleton() ? CQoLua::GetSingleton()->GetState() : nullptr;
}

// Runs a chunk in the scripts' state: "" when it ran, else the error.
std::string RunScript(const std::string& source)
{
    lua_State* L = ScriptState();
    return L ? RunLuaChunk(L, source) : "no Lua host";
}

Calls TakeCalls()
{
    return TakeLuaCalls(ScriptState());
}

// The tracker's leak lines among the log lines.
Calls LeakLines(const std::vector<std::string>& lines)
{
    Calls leaks;
    for (const std::string& line : lines) {
        if (line.rfind("Memery Leak: ", 0) == 0)
            leaks.push_back(line);
    }
    return leaks;
}

// Live tracked blocks the binding allocated, as the tracker reports them.
size_t LiveBindingBlocks()
{
    LogCapture report;
    IQoMemery::GetInstance()->ReportLeaks();
    size_t count = 0;
    const std::string place = std::string(" in file ") + kBinding + ".";
    for (const std::string& line : LeakLines(report.Lines()))
        count += line.size() > place.size()
            && line.compare(line.size() - place.size(), place.size(), place) == 0;
    return count;
}

TEST(ReloadFlow, AScriptsReloadRebuildsTheScriptsAndFreesTheOldStatesObjects)
{
    TempDir dir;
    const std::string res = MakeScriptRes(dir, kHostAdapter);
    ASSERT_FALSE(res.empty());
    SetLaunchValues(dir, res, 2, "device-r");
    UseTestClock();

    engine::Director::getInstance();
    auto* view = new engine::GLView("reload-flow");
    view->setFrameSize(720, 1280);
    std::vector<std::string> teardownLog;
    {
        AppShell app(view);
        ASSERT_TRUE(app.run());
        uint32_t frame = 0;
        auto step = [&]() {
            TestClockMs() = ++frame * 1000 / 60;
            app.FrameStep(1.0f / 60);
        };
        {
            LogCapture startLog;
            step();
            EXPECT_FALSE(startLog.Contains("stack traceback"));
        }
        EXPECT_EQ(TakeCalls(), (Calls { "OnSysStartup(false)", "OnDeviceToken(1, \"device-r\")" }));

        // From here on every tracked block is recorded, up to the teardown's report.
        IQoMemery::GetInstance()->EnableDumpMemeryLeak(true);
        ASSERT_EQ("", RunScript(R"(
            kept = QoPoint:new(7, 8)
            local salted = CQoUtil:GetSingleton():MakeSaltKey("key", 1, "file")
            held = { QoPoint:new_local(1, 2), QoPoint(3, 4), salted }
            local root = CEnvRoot:GetSingleton()
            root:SetReloadAll()
            RecordCall('requested', root:IsReloading(), kept.x, held[2].y, tolua.type(held[3]))
        )"));
        EXPECT_EQ(TakeCalls(), (Calls { "requested(true, 7, 4, \"CQoUtil::SALT_KEY_INFO\")" }));
        EXPECT_EQ(4u, LiveBindingBlocks());

        // The reload waits for the next frame's process step.
        {
            LogCapture reloadLog;
            step();
            EXPECT_FALSE(reloadLog.Contains("*IF_NOT("));
            EXPECT_FALSE(reloadLog.Contains("stack traceback"));
        }
        EXPECT_EQ(TakeCalls(), (Calls { "OnSysStartup(true)" }));
        EXPECT_FALSE(CEnvRoot::GetSingleton()->IsReloading());
        EXPECT_EQ(1u, LiveBindingBlocks());
        ASSERT_EQ("", RunScript(R"(
            local distance = QoPoint(3, 4):Dist(QoPoint(0, 0))
            RecordCall('fresh', kept, held, distance, CEnvRoot:GetSingleton():IsReloading())
        )"));
        EXPECT_EQ(TakeCalls(), (Calls { "fresh(nil, nil, 5, false)" }));

        LogCapture log;
        CEnvRelay::GetInstance()->DestroyEngine();
        teardownLog = log.Lines();
    }
    engine::Director::destroyInstance();
    engine::SetLogHook(nullptr);
    QoSetTimeSource(nullptr);
    LogInit("");

    // Only the point made with `new` outlived its state (the fresh state's
    // objects went when it closed), and the report names the binding as its
    // place: two ints.
    const Calls leaks = LeakLines(teardownLog);
    ASSERT_EQ(1u, leaks.size()) << ::testing::PrintToString(teardownLog);
    EXPECT_NE(std::string::npos, leaks[0].find(", 8 bytes at line:")) << leaks[0];
    EXPECT_NE(std::string::npos, leaks[0].find(std::string(" in file ") + kBinding + ".")) << leaks[0];
}

} // namespace
