// The application's frame step when nothing is due (a booted runtime, the
// clock held still just after a step) against two real clock reads; and one
// whole process step of that runtime, whose scripts define every callback
// empty (the touch pass, the relay-event queue, "OnProcess"), reported in
// microseconds: the budget a game's own OnProcess starts from.
#include "AppShell.h"
#include "BenchMain.h"
#include "EnvRelay.h"
#include "QoLog.h"
#include "QoPackFixture.h"
#include "QoTime.h"

#include <android/log_capture.h>
#include <benchmark/benchmark.h>
#include <engine/Director.h>
#include <engine/HostValues.h>
#include <engine/Log.h>
#include <filesystem>
#include <stdlib.h>
#include <string>

namespace {

AppShell* g_app = nullptr;
std::string g_folder;
uint32_t g_clockMs = 0;

uint32_t HeldClock()
{
    return g_clockMs;
}

void BM_FrameStepNothingDue(benchmark::State& state)
{
    QoSetTimeSource(&HeldClock);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_app->FrameStep(0.016f));
    QoSetTimeSource(nullptr);
}
BENCHMARK(BM_FrameStepNothingDue);

void BM_TwoClockReads(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(TimeGetTime());
        benchmark::DoNotOptimize(TimeGetTime());
    }
}
BENCHMARK(BM_TwoClockReads);

void BM_ProcessStepEmptyCallbacks(benchmark::State& state)
{
    CEnvRelay* relay = CEnvRelay::GetInstance();
    for (auto _ : state)
        relay->Process();
}
BENCHMARK(BM_ProcessStepEmptyCallbacks)->Unit(benchmark::kMicrosecond);

void Silent(int, const char*, const char*, void*) { }

const char kHostAdapter[] = "function OnSysStartup() end\n"
                            "function OnProcess() end\n"
                            "function CheckOperate() end\n"
                            "function OnDeviceToken() end\n";

// Boots as the host does on a packaged HostAdapter and runs the first frame's
// step (which starts the scripts) and draw, so the held clock leaves nothing due.
bool Boot(const std::string& folder)
{
    const std::string res = folder + "res/";
    if (!WriteFiles(folder + "tree/",
            { { "script/HostAdapter.lua", kHostAdapter },
                { "script/base/dependencies/objectlua/init.lua", "" },
                { "script/base/dependencies/objectlua/Mixin.lua", "" } })
        || !WriteFiles(res, { { "ini/data.ini", "script.pak\n" } })
        || !MakePackage(res + "script.pak", folder + "tree/", { "script" }))
        return false;
    engine::HostValues& host = engine::GetHostValues();
    host.externalDocPath = folder + "doc/";
    host.externalAssetPath = res;
    host.packageVersion = 1;
    auto* view = new engine::GLView("bench");
    view->setFrameSize(720, 1280);
    engine::Director::getInstance();
    g_app = new AppShell(view);
    QoSetTimeSource(&HeldClock);
    g_clockMs = 0;
    const bool launched = g_app->run();
    g_clockMs = 20;
    const bool drawn = launched && g_app->FrameStep(0.016f);
    QoSetTimeSource(nullptr);
    return drawn;
}

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    program.ratios = { { "BM_FrameStepNothingDue", "BM_TwoClockReads", 1.5 } };
    program.makeTracker = false;
    program.setUp = [] {
        g_folder = (std::filesystem::temp_directory_path() / "qobench-XXXXXX").string();
        if (!mkdtemp(&g_folder[0])) {
            g_folder.clear();
            return false;
        }
        AndroidLogSetCapture(&Silent, nullptr, true);
        return Boot(g_folder + "/");
    };
    program.tearDown = [] {
        if (CEnvRelay* relay = CEnvRelay::GetInstance())
            relay->DestroyEngine();
        delete g_app;
        g_app = nullptr;
        engine::Director::destroyInstance();
        engine::SetLogHook(nullptr);
        LogInit("");
        AndroidLogSetCapture(nullptr, nullptr, false);
        if (g_folder.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    };
    return program;
}
