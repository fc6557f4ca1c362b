#pragma once
// Line numbers of checks in the runtime's sources, so tests can state the exact
// log line a check writes instead of matching any number.

#include <string>

// The 1-based line of the `occurrence`-th (1 = first) line of runtime/<path>
// that contains `needle`; 0 when there is none.
int RuntimeSourceLine(const std::string& path, const std::string& needle, int occurrence = 1);
