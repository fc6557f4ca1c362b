#pragma once
// Matching the check lines the module writes, without tying tests to line numbers.

#include "LogCapture.h"

#include <cctype>
#include <string>

// Whether `line` is "*IF_NOT(<condition>)* in <path>, <line number>".
inline bool IsCheckLine(const std::string& line, const std::string& condition, const std::string& path)
{
    const std::string head = "*IF_NOT(" + condition + ")* in " + path + ", ";
    if (line.size() <= head.size() || line.compare(0, head.size(), head) != 0)
        return false;
    for (size_t i = head.size(); i < line.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i])))
            return false;
    }
    return true;
}

inline bool HasCheckLine(const LogCapture& log, const std::string& condition, const std::string& path)
{
    for (const std::string& line : log.Lines()) {
        if (IsCheckLine(line, condition, path))
            return true;
    }
    return false;
}
