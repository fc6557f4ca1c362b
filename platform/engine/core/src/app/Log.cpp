#include "engine/Log.h"

#include <android/log.h>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

std::atomic<LogHook> s_hook { nullptr };

void Deliver(const char* text)
{
    // The text is handed on as an argument, never as a format: it may carry
    // file names and script text with '%' in them.
    LogHook hook = s_hook.load();
    if (hook)
        hook("%s", text);
    else
        __android_log_print(ANDROID_LOG_DEBUG, "engine", "%s", text);
}

} // namespace

void SetLogHook(LogHook hook)
{
    s_hook.store(hook);
}

LogHook GetLogHook()
{
    return s_hook.load();
}

void Log(const char* format, ...)
{
    if (!format)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (needed < 0) {
        va_end(again);
        return;
    }
    // Longer messages get a buffer of their own; without memory the message
    // goes out truncated rather than not at all.
    char* text = buffer;
    if (static_cast<size_t>(needed) >= sizeof(buffer)) {
        char* large = static_cast<char*>(std::malloc(static_cast<size_t>(needed) + 1));
        if (large) {
            std::vsnprintf(large, static_cast<size_t>(needed) + 1, format, again);
            text = large;
        }
    }
    va_end(again);
    Deliver(text);
    if (text != buffer)
        std::free(text);
}

} // namespace engine
