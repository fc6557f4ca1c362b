#pragma once
// Matching the assertion and check lines the runtime writes, whose source line
// number the tests do not pin.

#include "LogCapture.h"

#include <cstddef>
#include <string>

// Whether `line` equals `pattern`, where the last "<N>" in the pattern stands
// for a decimal number.
bool MatchesWithLineNumber(const std::string& line, const std::string& pattern);
size_t CountLinesLike(const LogCapture& log, const std::string& pattern);
bool HasLineLike(const LogCapture& log, const std::string& pattern);

// "*IF_NOT(<condition>)* in <path>, <N>": what a failed IF_NOT check writes.
std::string CheckLine(const std::string& condition, const std::string& path);
// "*ASSERT(<condition>) in <N> line of <path>*": what a failed ASSERT writes.
std::string AssertLine(const std::string& condition, const std::string& path);
bool HasCheckLine(const LogCapture& log, const std::string& condition, const std::string& path);
bool HasAssertLine(const LogCapture& log, const std::string& condition, const std::string& path);

// The check line the environment root writes for a failing boot step.
std::string RootCheckLine(const std::string& condition);

// The singleton template's assertions: asked for before it was created, and
// created twice.
extern const char* const kSingletonMissing;
extern const char* const kSingletonTwice;
