#include "LogLines.h"

#include "LogCapture.h"

#include <cctype>

const char* const kSingletonMissing = "*ASSERT(s_singleton) in <N> line of include/TSingleton*";
const char* const kSingletonTwice = "*ASSERT(!s_singleton) in <N> line of include/TSingleton*";

bool MatchesWithLineNumber(const std::string& line, const std::string& pattern)
{
    // The last mark: a condition before the number may itself contain "<N>".
    const size_t mark = pattern.rfind("<N>");
    if (mark == std::string::npos)
        return line == pattern;
    const size_t head = mark;
    const size_t tail = pattern.size() - mark - 3;
    if (line.size() <= head + tail || line.compare(0, head, pattern, 0, head) != 0
        || line.compare(line.size() - tail, tail, pattern, mark + 3, tail) != 0)
        return false;
    for (size_t i = head; i < line.size() - tail; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i])))
            return false;
    }
    return true;
}

size_t CountLinesLike(const LogCapture& log, const std::string& pattern)
{
    size_t count = 0;
    for (const std::string& line : log.Lines())
        count += MatchesWithLineNumber(line, pattern);
    return count;
}

bool HasLineLike(const LogCapture& log, const std::string& pattern)
{
    return CountLinesLike(log, pattern) > 0;
}

std::string CheckLine(const std::string& condition, const std::string& path)
{
    return "*IF_NOT(" + condition + ")* in " + path + ", <N>";
}

std::string AssertLine(const std::string& condition, const std::string& path)
{
    return "*ASSERT(" + condition + ") in <N> line of " + path + "*";
}

bool HasCheckLine(const LogCapture& log, const std::string& condition, const std::string& path)
{
    return HasLineLike(log, CheckLine(condition, path));
}

bool HasAssertLine(const LogCapture& log, const std::string& condition, const std::string& path)
{
    return HasLineLike(log, AssertLine(condition, path));
}

std::string RootCheckLine(const std::string& condition)
{
    return CheckLine(condition, "EnvShell/EnvRoot");
}
