#pragma once
// What a whole-flow test launches on: packaged scripts made by the real qopack
// tool, the device values the launch reads, and a clock the test moves.

#include "TempDir.h"

#include <cstdint>
#include <string>

// A resource folder below `dir` whose one package holds `hostAdapter` as
// script/HostAdapter.lua beside empty configuration scripts and a stand-in
// class library, listed in ini/data.ini. Answers the folder (ending with
// '/'), or "" when it cannot be made.
std::string MakeScriptRes(const TempDir& dir, const std::string& hostAdapter);

// The device values the launch reads: `res` as the resource folder,
// `dir`/doc/ as the document folder, the package version and the device id.
void SetLaunchValues(const TempDir& dir, const std::string& res, int version, const std::string& deviceId);

// Makes TimeGetTime answer TestClockMs(), starting at 0.
void UseTestClock();
uint32_t& TestClockMs();
