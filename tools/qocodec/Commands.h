#pragma once
// The tool's commands. Each reads `input` (a file, or standard input when
// empty), writes its result to stdout, one line per problem to stderr, and
// returns the exit status (ToolExit.h).

#include <string>

namespace qocodec {

int ZlibCommand(bool compress, const std::string& input);
// width32: write the blocks a 32-bit build of the game writes.
int QuickLzCommand(bool compress, bool width32, const std::string& input);
int Md5Command(const std::string& input);
int XxteaCommand(bool encrypt, const std::string& keyFile, const std::string& input);
int BpHashCommand(const std::string& input);

} // namespace qocodec
