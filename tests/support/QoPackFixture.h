#pragma once
// Packages for tests, made by the real qopack tool run as a child process.

#include "ProgramRun.h"

#include <map>
#include <string>
#include <vector>

// The built tool's path.
std::string QoPackPath();

// Runs qopack with `args`.
ProgramRun RunQoPack(const std::vector<std::string>& args);

// Runs the built qocodec tool with `args`, its stdin read from `stdinPath`.
ProgramRun RunQoCodec(const std::vector<std::string>& args, const std::string& stdinPath = "/dev/null");

// Runs `qopack create out root folders...`; true on exit 0. A failure's
// messages are copied to this process's stderr.
bool MakePackage(
    const std::string& out, const std::string& root, const std::vector<std::string>& folders = {});

// Writes each relative path -> bytes below `root`, making folders as needed.
bool WriteFiles(const std::string& root, const std::map<std::string, std::string>& files);
