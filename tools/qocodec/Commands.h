#pragma once
// The tool's commands. Each reads `input` (a file, or standard input when
// empty), writes its result to stdout, one line per problem to stderr, and
// returns the exit status (ToolExit.h).

#include <string>

namespace qocodec {

// The pointer width whose blocks QuickLZ writes: the original library's
// 32-bit and 64-bit builds write different (equally valid) blocks.
enum class QlzWidth { kNative, k32, k64 };

int ZlibCommand(bool compress, const std::string& input);
int QuickLzCommand(bool compress, QlzWidth width, const std::string& input);
int Md5Command(const std::string& input);
int XxteaCommand(bool encrypt, const std::string& keyFile, const std::string& input);
int BpHashCommand(const std::string& input);

} // namespace qocodec
