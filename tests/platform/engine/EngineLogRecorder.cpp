/*
 * Captures engine log messages by installing a variadic hook that stores the raw format and the
 * formatted text. The hook is static and reaches the recorder's list through a file-level pointer,
 * so recorders must not overlap.
 */
#include "EngineLogRecorder.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::vector<EngineLogRecorder::Call>* s_calls = nullptr;

} // namespace

EngineLogRecorder::EngineLogRecorder()
    : m_previous(engine::GetLogHook())
{
    s_calls = &m_calls;
    engine::SetLogHook(&EngineLogRecorder::Hook);
}

EngineLogRecorder::~EngineLogRecorder()
{
    engine::SetLogHook(m_previous);
    s_calls = nullptr;
}

int EngineLogRecorder::Hook(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(needed > 0 ? static_cast<size_t>(needed) : 0, '\0');
    if (needed > 0)
        std::vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    if (s_calls)
        s_calls->push_back(Call { format, text });
    return needed;
}
