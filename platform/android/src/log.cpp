/*
 * Turns log calls into entries for standard error, a capture hook, or both. The variadic form
 * hands its arguments to the va_list form, which builds the text and passes it to the plain write,
 * where all entries meet. The hook runs with the mutex held, so it must not log or set the capture
 * itself.
 */
#include "android/log.h"

#include "android/log_capture.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Guards the capture hook, its context and the quiet flag, and keeps each
// stderr line whole. A std::mutex: this library sits below QoBase's CQoLock.
std::mutex g_logMutex;
AndroidLogCapture g_capture = nullptr;
void* g_captureContext = nullptr;
bool g_quiet = false;

char PriorityLetter(int prio)
{
    // Indexed by priority: ANDROID_LOG_WARN is 5 and gives 'W'.
    static const char kLetters[] = "??VDIWEFS";
    return (prio >= 0 && prio <= ANDROID_LOG_SILENT) ? kLetters[prio] : '?';
}

} // namespace

void AndroidLogSetCapture(AndroidLogCapture capture, void* context, bool quiet)
{
    std::lock_guard<std::mutex> hold(g_logMutex);
    g_capture = capture;
    g_captureContext = context;
    // Quiet needs a hook, so clearing the capture brings standard error back.
    g_quiet = capture && quiet;
}

int __android_log_write(int prio, const char* tag, const char* text)
{
    if (!tag)
        tag = "";
    if (!text)
        text = "";
    std::lock_guard<std::mutex> hold(g_logMutex);
    if (g_capture)
        g_capture(prio, tag, text, g_captureContext);
    if (!g_quiet)
        std::fprintf(stderr, "%c/%s: %s\n", PriorityLetter(prio), tag, text);
    // Tag "ab" with text "hello" gives 2 + 5 + 3 = 10; two empty strings still give 3.
    return static_cast<int>(std::strlen(tag) + std::strlen(text) + 3);
}

int __android_log_vprint(int prio, const char* tag, const char* format, va_list args)
{
    if (!format)
        return __android_log_write(prio, tag, "");
    char buffer[1024];
    // Longer text is cut to 1023 characters plus the terminator.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    return __android_log_write(prio, tag, buffer);
}

int __android_log_print(int prio, const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = __android_log_vprint(prio, tag, format, args);
    va_end(args);
    return result;
}
