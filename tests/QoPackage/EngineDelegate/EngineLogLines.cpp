/*
 * Captures formatted engine log lines by swapping in a static hook. The hook has no object
 * argument, so it finds the living recorder through an atomic pointer and appends to that
 * recorder's lines under its mutex.
 */
#include "EngineLogLines.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

std::atomic<EngineLogLines*> s_recorder { nullptr };

} // namespace

EngineLogLines::EngineLogLines()
    : m_previous(engine::GetLogHook())
{
    // Set before the hook goes in, so the first line logged finds a recorder; the destructor goes
    // the other way round.
    s_recorder.store(this);
    engine::SetLogHook(&Hook);
}

EngineLogLines::~EngineLogLines()
{
    engine::SetLogHook(m_previous);
    s_recorder.store(nullptr);
}

std::vector<std::string> EngineLogLines::Lines() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_lines;
}

size_t EngineLogLines::Count(const std::string& line) const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return static_cast<size_t>(std::count(m_lines.begin(), m_lines.end(), line));
}

int EngineLogLines::Hook(const char* format, ...)
{
    EngineLogLines* recorder = s_recorder.load();
    if (!recorder || !format)
        return 0;
    va_list args;
    va_start(args, format);
    // The first vsnprintf only measures and uses up its argument list, so the second pass needs
    // its own copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The size passed counts the terminator, which lands on the string's own closing null. A
    // negative length, a format error, records an empty line.
    if (length > 0)
        std::vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    std::lock_guard<std::mutex> hold(recorder->m_mutex);
    recorder->m_lines.push_back(text);
    return length;
}
