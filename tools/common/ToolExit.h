#pragma once
// The exit statuses every tool of ours answers with; scripts and tests tell a
// bad command line from a failed command by them.

namespace qotool {

constexpr int kExitOk = 0; // the command did what was asked
constexpr int kExitFailed = 1; // it failed, or its input was bad or damaged
constexpr int kExitUsage = 2; // the command line was wrong; nothing was done

} // namespace qotool
