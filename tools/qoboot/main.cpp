// The boot smoke host: does what the Android host and the engine's renderer
// entries do, on the engine stand-in, and reports what happened.

#include "AppShell.h"
#include "BootOptions.h"
#include "EnvRelay.h"
#include "QoLog.h"
#include "QoTime.h"
#include "ToolMain.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <engine/Director.h>
#include <engine/HostValues.h>
#include <sys/stat.h>
#include <thread>

namespace {

uint32_t g_simulatedMs = 0;

uint32_t SimulatedClock()
{
    return g_simulatedMs;
}

void PushHostValues(const BootOptions& options)
{
    engine::HostValues& host = engine::GetHostValues();
    host.externalAssetPath = options.strResPath;
    host.externalDocPath = options.strDocPath;
    host.externalOperatorPath = options.strOperatorPath;
    host.packageName = options.strPackage;
    host.packageVersion = options.nVersion;
    host.packageVersionName = options.strVersionName;
    host.deviceId = options.strDeviceId;
    host.deviceName = options.strDeviceName;
}

// The daily file the log writes into ("<folder>/<year>_<month>_<day>.log";
// the folder already ends with its separator).
std::string TodaysLogFile(const std::string& folder)
{
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    char name[64];
    std::snprintf(name, sizeof(name), "%d_%d_%d.log", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return folder + name;
}

struct FrameCounts {
    long nProcessSteps = 0;
    long nDraws = 0;
};

FrameCounts RunFrames(AppShell& app, const BootOptions& options)
{
    FrameCounts counts;
    const auto start = std::chrono::steady_clock::now();
    for (long frame = 1; frame <= options.nFrames; ++frame) {
        if (options.eClock == BootOptions::Clock::Sim60)
            g_simulatedMs = static_cast<uint32_t>(frame * 1000 / 60);
        else
            std::this_thread::sleep_until(start + std::chrono::milliseconds(16 * frame));
        const int32_t tickBefore = app.GetLastProcessTick();
        if (app.FrameStep(1.0f / 60))
            ++counts.nDraws;
        // A process step always moves the process tick forward.
        if (app.GetLastProcessTick() != tickBefore)
            ++counts.nProcessSteps;
    }
    return counts;
}

int Run(int argc, char** argv)
{
    BootOptions options;
    std::string error;
    if (!ParseBootOptions(argc, argv, options, error))
        return QoToolUsage("qoboot", error + "\n", BootUsage());
    if (options.bHelp) {
        std::fputs(BootUsage(), stdout);
        return qotool::kExitOk;
    }
    if (options.eClock == BootOptions::Clock::Sim60)
        QoSetTimeSource(&SimulatedClock);

    PushHostValues(options);
    // The renderer's initialisation entry: a view of the surface's size, then
    // the application, whose launch sets up the director and boots the runtime.
    engine::Director* director = engine::Director::getInstance();
    if (director->getOpenGLView()) {
        std::fprintf(stderr, "qoboot: the director already has a view\n");
        return qotool::kExitFailed;
    }
    auto* view = new engine::GLView("qoboot");
    view->setFrameSize(static_cast<float>(options.nWidth), static_cast<float>(options.nHeight));
    AppShell app(view);
    const bool booted = app.run();
    int status = qotool::kExitOk;
    if (booted) {
        const FrameCounts counts = RunFrames(app, options);
        std::printf("boot: ok\nhost frames: %ld\nprocess steps: %ld\ndraws: %ld\n", options.nFrames,
            counts.nProcessSteps, counts.nDraws);
        WriteLog("qoboot: %ld host frames, %ld process steps, %ld draws", options.nFrames,
            counts.nProcessSteps, counts.nDraws);
    } else {
        std::printf("boot: failed (see the log)\n");
        status = qotool::kExitFailed;
    }
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->DestroyEngine();
    engine::Director::destroyInstance();
    QoSetTimeSource(nullptr);

    const std::string logFile = TodaysLogFile(options.strDocPath);
    struct stat info = {};
    if (stat(logFile.c_str(), &info) == 0)
        std::printf("log file: %s (%lld bytes)\n", logFile.c_str(), static_cast<long long>(info.st_size));
    else
        std::printf("log file: %s (not written)\n", logFile.c_str());
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // The boot makes the tracker, as on the device.
    return QoToolMain("qoboot", argc, argv, &Run, QoToolTracker::kMadeByBoot);
}
