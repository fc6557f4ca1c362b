/*
 * Prepares a launch on packaged scripts: a package built on disk, the device values the launch
 * reads, and a clock that moves when the test writes to it. The clock is one variable per process,
 * shared by UseTestClock and TestClockMs.
 */
#include "PackagedLaunch.h"

#include "QoPackFixture.h"
#include "QoTime.h"

#include <engine/HostValues.h>

namespace {

uint32_t g_clockMs = 0;

uint32_t TestClock()
{
    return g_clockMs;
}

} // namespace

std::string MakeScriptRes(const TempDir& dir, const std::string& hostAdapter)
{
    const std::string res = dir / "res/";
    // The && chain stops at the first failure, so MakePackage runs only once the tree it packs has
    // been written.
    const bool made = WriteFiles(dir / "tree/",
                          { { "script/HostAdapter.lua", hostAdapter }, { "script/EnvConfig.lua", "" },
                              { "script/GameConfig.lua", "" },
                              { "script/base/dependencies/objectlua/init.lua", "Object = {}\n" },
                              { "script/base/dependencies/objectlua/Mixin.lua", "Mixin = {}\n" } })
        && WriteFiles(res, { { "ini/data.ini", "script.pak\n" } })
        && MakePackage(res + "script.pak", dir / "tree/", { "script" });
    return made ? res : std::string();
}

void SetLaunchValues(const TempDir& dir, const std::string& res, int version, const std::string& deviceId)
{
    // The host values are shared by the whole process: fields not set here keep what they held
    // before.
    engine::HostValues& host = engine::GetHostValues();
    host.externalAssetPath = res;
    host.externalDocPath = dir / "doc/";
    host.packageVersion = version;
    host.deviceId = deviceId;
}

void UseTestClock()
{
    QoSetTimeSource(&TestClock);
    // Without this a second test in the process would start at the time the first one left.
    g_clockMs = 0;
}

uint32_t& TestClockMs()
{
    return g_clockMs;
}
