#pragma once
// Runs a program as a child process with fixed arguments (no shell is
// involved) and collects what it wrote.

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1; // the exit code; -1 when it did not start or did not exit normally
    std::string out; // everything it wrote to stdout
    std::string err; // everything it wrote to stderr
};

// Runs `program` (a path, or a name looked up on PATH) with `args`. Its stdin
// is the file `stdinPath`, empty by default.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
    const std::string& stdinPath = "/dev/null");

// The same with the folder `cwd` as the child's working folder (stdin empty).
ProgramRun RunProgramIn(
    const std::string& cwd, const std::string& program, const std::vector<std::string>& args);

// Runs one of the project's own programs (a tool built beside the tests). A
// cross build runs it through the build's emulator, as ctest runs the tests.
ProgramRun RunTool(const std::string& tool, const std::vector<std::string>& args,
    const std::string& stdinPath = "/dev/null");
