#pragma once
// Packages for tests, made by the real qopack tool run as a child process.

#include <map>
#include <string>
#include <vector>

// The built tool's path.
std::string QoPackPath();

struct QoPackRun {
    int status = -1;  // the exit code; -1 when the tool did not exit normally
    std::string out;  // everything it wrote to stdout
    std::string err;  // everything it wrote to stderr
};

// Runs `program` with `args` (no shell is involved; stdin is empty).
QoPackRun RunProgram(const std::string& program, const std::vector<std::string>& args);

// Runs qopack with `args`.
QoPackRun RunQoPack(const std::vector<std::string>& args);

// Runs `qopack create out root folders...`; true on exit 0. A failure's
// messages are copied to this process's stderr.
bool MakePackage(const std::string& out, const std::string& root, const std::vector<std::string>& folders = {});

// Writes each relative path -> bytes below `root`, making folders as needed.
bool WriteFiles(const std::string& root, const std::map<std::string, std::string>& files);
