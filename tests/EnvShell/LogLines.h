#pragma once
// Matching of assertion and check lines whose source line number varies.

#include "LogCapture.h"

#include <cctype>
#include <string>

// Whether `line` equals `pattern`, where the one "<N>" in the pattern stands for
// a decimal number.
inline bool MatchesWithLineNumber(const std::string& line, const std::string& pattern)
{
    const size_t mark = pattern.find("<N>");
    if (mark == std::string::npos)
        return line == pattern;
    const std::string prefix = pattern.substr(0, mark);
    const std::string suffix = pattern.substr(mark + 3);
    if (line.size() <= prefix.size() + suffix.size() || line.compare(0, prefix.size(), prefix) != 0
        || line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (size_t i = prefix.size(); i < line.size() - suffix.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i])))
            return false;
    }
    return true;
}

inline size_t CountLinesLike(const LogCapture& log, const std::string& pattern)
{
    size_t count = 0;
    for (const std::string& line : log.Lines())
        count += MatchesWithLineNumber(line, pattern) ? 1 : 0;
    return count;
}

inline bool HasLineLike(const LogCapture& log, const std::string& pattern)
{
    return CountLinesLike(log, pattern) > 0;
}

// The check line the root writes for a failing boot step.
inline std::string RootCheckLine(const std::string& condition)
{
    return "*IF_NOT(" + condition + ")* in EnvShell/EnvRoot, <N>";
}

const char* const kSingletonMissing = "*ASSERT(s_singleton) in <N> line of include/TSingleton*";
const char* const kSingletonTwice = "*ASSERT(!s_singleton) in <N> line of include/TSingleton*";
