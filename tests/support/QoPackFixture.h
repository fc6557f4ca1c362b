#pragma once
// Packages for tests, made by the real qopack tool run as a child process.

#include <map>
#include <string>
#include <vector>

// The built tool's path.
std::string QoPackPath();

struct QoPackRun {
    int status = -1; // the exit code; -1 when the tool did not exit normally
    std::string out; // everything it wrote to stdout
    std::string err; // everything it wrote to stderr
};

// Runs `program` with `args` (no shell is involved). Its stdin is the file
// `stdinPath`, empty by default.
QoPackRun RunProgram(const std::string& program, const std::vector<std::string>& args,
    const std::string& stdinPath = "/dev/null");

// Runs qopack with `args`.
QoPackRun RunQoPack(const std::vector<std::string>& args);

// Runs the built qocodec tool with `args`, its stdin read from `stdinPath`.
QoPackRun RunQoCodec(const std::vector<std::string>& args, const std::string& stdinPath = "/dev/null");

// Runs `qopack create out root folders...`; true on exit 0. A failure's
// messages are copied to this process's stderr.
bool MakePackage(
    const std::string& out, const std::string& root, const std::vector<std::string>& folders = {});

// Writes each relative path -> bytes below `root`, making folders as needed.
bool WriteFiles(const std::string& root, const std::map<std::string, std::string>& files);
