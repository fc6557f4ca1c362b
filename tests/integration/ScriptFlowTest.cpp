// A launch on packaged scripts, host events and touches reaching them, a reload
// and six hundred frames, driven as the host drives them (no Java VM), with the
// memory tracker watching.

#include "AppShell.h"
#include "EnvRelay.h"
#include "EnvRoot.h"
#include "GameScript/QoLua.h"
#include "GameSystem/ReflectSystem.h"
#include "IEnvAdapter.h"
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

int g_reflectCalls = 0;

int32_t CountReflect(QoEvtArgs&)
{
    ++g_reflectCalls;
    return 1;
}

const std::string kHostAdapter = std::string(kLuaCallRecorder) + R"(
frames = 0
function OnSysStartup() RecordCall('OnSysStartup', type(Object)) end
function OnProcess() frames = frames + 1 end
function OnSysShutdown() end
RecordCallsTo({ 'OnLogin', 'OnDeviceToken', 'OnEnterBackground', 'OnEnterForeground', 'CheckOperate',
    'OnServerLst' })
)";

// The calls the scripts recorded since the last take.
std::vector<std::string> TakeCalls()
{
    return TakeLuaCalls(CQoLua::GetSingleton()->GetState());
}

int ScriptFrames()
{
    lua_State* L = CQoLua::GetSingleton()->GetState();
    lua_getglobal(L, "frames");
    const int frames = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return frames;
}

using Calls = std::vector<std::string>;

TEST(ScriptFlow, HostEventsTouchesAndAReloadReachThePackagedScriptsWithoutLeaks)
{
    TempDir dir;
    const std::string res = MakeScriptRes(dir, kHostAdapter);
    ASSERT_FALSE(res.empty());
    SetLaunchValues(dir, res, 3, "device-9");
    UseTestClock();
    LogCapture log;

    engine::Director::getInstance();
    auto* view = new engine::GLView("script-flow");
    view->setFrameSize(720, 1280);
    {
        AppShell app(view);
        ASSERT_TRUE(app.run());
        IQoMemery::GetInstance()->EnableDumpMemeryLeak(true);
        CEnvRelay* relay = CEnvRelay::GetInstance();
        // Before the first step: it waits behind the launch's autopatch event.
        relay->OnLogin(0, "user-1");

        uint32_t frame = 0;
        auto step = [&]() {
            TestClockMs() = ++frame * 1000 / 60;
            app.FrameStep(1.0f / 60);
        };
        step();
        EXPECT_EQ(TakeCalls(),
            (Calls {
                "OnSysStartup(\"table\")", "OnDeviceToken(1, \"device-9\")", "OnLogin(0, \"user-1\")" }));

        app.applicationDidEnterBackground();
        app.applicationWillEnterForeground();
        relay->OnTouchEvent(0, 10.7f, 20.2f, 0, 0);
        relay->OnTouchEvent(1, 12.0f, 20.0f, 0, 0);
        step();
        EXPECT_EQ(TakeCalls(),
            (Calls { "CheckOperate()", "CheckOperate()", "OnEnterBackground()", "OnEnterForeground()" }));

        // A handler registered before a reload still fires after it; the
        // scripts start again in a fresh state; host events queued before the
        // reload are lost with the queue.
        IEnvAdapter::GetInstance()->RegisterReflectEvent(40, QoEvtGlobalFuncObj(&CountReflect));
        relay->OnServerLst("lost in the reload");
        CEnvRoot::GetSingleton()->SetReloadAll();
        step();
        EXPECT_EQ(TakeCalls(), (Calls { "OnSysStartup(\"table\")" }));
        while (frame < 600)
            step();
        QoReflectEvtArgs fire(40);
        EXPECT_EQ(1, CReflectSystem::GetSingleton()->FireEvent(fire));
        EXPECT_EQ(1, g_reflectCalls);
        EXPECT_GT(ScriptFrames(), 500);

        CEnvRelay::GetInstance()->DestroyEngine();
    }
    engine::Director::destroyInstance();
    engine::SetLogHook(nullptr);
    QoSetTimeSource(nullptr);
    LogInit("");

    EXPECT_FALSE(log.Contains("*IF_NOT("));
    // With tracking on, any block still held would be listed here.
    EXPECT_FALSE(log.Contains("Memery Check"));
    EXPECT_FALSE(log.Contains("stack traceback"));
}

} // namespace
