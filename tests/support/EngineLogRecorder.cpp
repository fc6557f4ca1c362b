#include "EngineLogRecorder.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

std::atomic<EngineLogRecorder*> s_recorder { nullptr };

} // namespace

EngineLogRecorder::EngineLogRecorder()
    : m_previous(engine::GetLogHook())
{
    s_recorder.store(this);
    engine::SetLogHook(&EngineLogRecorder::Hook);
}

EngineLogRecorder::~EngineLogRecorder()
{
    engine::SetLogHook(m_previous);
    s_recorder.store(nullptr);
}

std::vector<EngineLogRecorder::Call> EngineLogRecorder::Calls() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_calls;
}

std::vector<std::string> EngineLogRecorder::Lines() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    std::vector<std::string> lines;
    for (const Call& call : m_calls)
        lines.push_back(call.text);
    return lines;
}

size_t EngineLogRecorder::Count(const std::string& line) const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return static_cast<size_t>(
        std::count_if(m_calls.begin(), m_calls.end(), [&](const Call& call) { return call.text == line; }));
}

int EngineLogRecorder::Hook(const char* format, ...)
{
    EngineLogRecorder* recorder = s_recorder.load();
    if (!recorder || !format)
        return 0;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(needed > 0 ? static_cast<size_t>(needed) : 0, '\0');
    if (needed > 0)
        std::vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    std::lock_guard<std::mutex> hold(recorder->m_mutex);
    recorder->m_calls.push_back(Call { format, text });
    return needed;
}
