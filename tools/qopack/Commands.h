#pragma once
// The tool's commands. Each takes its checked arguments, writes its output to
// stdout and one line per failure to stderr, and returns the exit status
// (ToolExit.h).

#include <string>
#include <vector>

namespace qopack {

int CreateCommand(const std::string& out, const std::string& root, const std::vector<std::string>& folders);
// `names` empty: PKG.names when it exists.
int ListCommand(const std::string& package, const std::string& names);
int CatCommand(const std::string& package, const std::string& path);
int HashCommand(const std::string& path);
int VerifyCommand(const std::string& package);

} // namespace qopack
