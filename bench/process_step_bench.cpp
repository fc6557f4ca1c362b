// One whole process step of a booted runtime whose scripts define every
// callback empty: the touch pass, the relay-event queue, "OnProcess". Reported
// in microseconds per step; there is no baseline, the figure is the budget a
// game's own OnProcess starts from.
#include "EnvRelay.h"
#include "IEnvAdapter.h"
#include "QoLog.h"
#include "QoPackFixture.h"
#include "QoUtil.h"

#include <android/log_capture.h>
#include <benchmark/benchmark.h>

#include <engine/Director.h>
#include <engine/HostValues.h>
#include <engine/Log.h>
#include <filesystem>
#include <stdlib.h>
#include <string>

#include "AppShell.h"

namespace {

AppShell* g_app = nullptr;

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

// Boots on a packaged HostAdapter and runs the first step, which starts the
// scripts.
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
    if (!g_app->run())
        return false;
    CEnvRelay::GetInstance()->Process();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::string folder = (std::filesystem::temp_directory_path() / "qobench-XXXXXX").string();
    if (!mkdtemp(&folder[0]))
        return 1;
    AndroidLogSetCapture(&Silent, nullptr, true);
    int status = 1;
    if (Boot(folder + "/")) {
        benchmark::RunSpecifiedBenchmarks();
        status = 0;
    }
    benchmark::Shutdown();
    CEnvRelay::GetInstance()->DestroyEngine();
    delete g_app;
    engine::Director::destroyInstance();
    engine::SetLogHook(nullptr);
    LogInit("");
    AndroidLogSetCapture(nullptr, nullptr, false);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
