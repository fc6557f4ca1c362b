#pragma once
// Table files for tests, made by the real qotable tool run as a child process.

#include "QoPackFixture.h"

#include <string>
#include <vector>

// The built tool's path.
std::string QoTablePath();

// Runs qotable with `args` (no shell; stdin is empty).
ProgramRun RunQoTable(const std::vector<std::string>& args);

// Writes `csv` (the CSV text itself) to a temporary file and runs
// `qotable build [--scripts SCRIPTS] --table TABLE CSVFILE OUT`. `scripts` is a
// folder holding script/EnvConfig.lua and the like; empty means only the
// built-in tables System and SpriteMap are known. True on exit 0; a failure's
// messages are copied to this process's stderr.
bool BuildTable(const std::string& csv, const std::string& out, const std::string& table,
    const std::string& scripts = "");

// The same with the schema taken from the packages of a resource folder
// (`qotable build --res RES ...`).
bool BuildTableRes(
    const std::string& csv, const std::string& out, const std::string& table, const std::string& res);
