#include "QoLog.h"

#include "StringT.h"
#include "TSingleton.h"

#include <android/log.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/time.h>

namespace {

constexpr size_t kMessageSize = 1024;
constexpr int kRingSlots = 5;
constexpr size_t kEngineMessageSize = 16384;

// Guards the log state below (all but the script trace hook, which only the
// game thread touches) and keeps each message whole across the network, HTTP
// and game threads. A std::mutex rather than a CQoLock: it is constant-
// initialised and its destructor does nothing, so the lock is sound for a
// message from another file's static initialiser or from exit-time teardown;
// a namespace-scope CQoLock is built and destroyed in this file's turn.
std::mutex g_logMutex;
StringT g_logFolder;
char g_message[kMessageSize];
char g_ring[kRingSlots][kMessageSize];
int g_ringIndex = 0;
QoLogCapture g_capture = nullptr;
void* g_captureContext = nullptr;
QoLogCalendar g_calendar = nullptr;
QoScriptTraceHook g_scriptTrace = nullptr;
QoLogCapture g_debugCapture = nullptr;
void* g_debugCaptureContext = nullptr;

struct tm LocalCalendar()
{
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    return local;
}

bool SeenRecently(const char* message)
{
    for (const auto& slot : g_ring) {
        if (std::strcmp(slot, message) == 0)
            return true;
    }
    return false;
}

void AppendToDailyFile(const char* message)
{
    // Without a folder the name would point at the file system's root.
    if (g_logFolder.empty())
        return;
    const struct tm local = g_calendar ? g_calendar() : LocalCalendar();
    const unsigned year = static_cast<unsigned>(local.tm_year + 1900);
    const unsigned month = static_cast<unsigned>(local.tm_mon + 1);
    const unsigned day = static_cast<unsigned>(local.tm_mday);
    StringT fileName;
    fileName.Format("%s/%u_%u_%u.log", g_logFolder.c_str(), year, month, day);
    FILE* file = std::fopen(fileName.c_str(), "a+");
    if (!file)
        return;
    std::fprintf(file, "%s -- %d-%d-%d %d:%d:%d\n", message, local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::fclose(file);
}

int WriteLogV(const char* format, va_list args)
{
    if (!format)
        return 0;
    std::lock_guard<std::mutex> hold(g_logMutex);
    std::vsnprintf(g_message, kMessageSize, format, args);
    if (SeenRecently(g_message))
        return 0;
    std::memcpy(g_ring[g_ringIndex], g_message, kMessageSize);
    g_ringIndex = (g_ringIndex + 1) % kRingSlots;
    if (g_capture)
        g_capture(g_message, g_captureContext);
    AppendToDailyFile(g_message);
    return __android_log_write(ANDROID_LOG_INFO, "QoLog", g_message);
}

} // namespace

int WriteLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = WriteLogV(format, args);
    va_end(args);
    return result;
}

void LogInit(const char* folder)
{
    if (!folder)
        return;
    std::lock_guard<std::mutex> hold(g_logMutex);
    g_logFolder = folder;
}

int EngineWriteLog(const char* format, ...)
{
    if (!format)
        return 0;
    char message[kEngineMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (g_scriptTrace) {
        g_scriptTrace(message);
        return 0;
    }
    TSingletonLogMissing();
    return WriteLog("%s", message);
}

void DbgPrtCon(const char*, ...) { }

void DbgPrtOut(const char* format, ...)
{
    QoLogCapture capture;
    void* context;
    {
        std::lock_guard<std::mutex> hold(g_logMutex);
        capture = g_debugCapture;
        context = g_debugCaptureContext;
    }
    if (!capture || !format)
        return;
    StringT text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    capture(text.c_str(), context);
}

int GetTimeOfDay(struct timeval* tv, struct timezone*)
{
    return gettimeofday(tv, nullptr);
}

void QoLogSetScriptTraceHook(QoScriptTraceHook hook)
{
    g_scriptTrace = hook;
}

void QoLogSetCapture(QoLogCapture capture, void* context)
{
    std::lock_guard<std::mutex> hold(g_logMutex);
    g_capture = capture;
    g_captureContext = context;
}

void QoLogSetDebugCapture(QoLogCapture capture, void* context)
{
    std::lock_guard<std::mutex> hold(g_logMutex);
    g_debugCapture = capture;
    g_debugCaptureContext = context;
}

void QoLogResetRing()
{
    std::lock_guard<std::mutex> hold(g_logMutex);
    std::memset(g_ring, 0, sizeof(g_ring));
    g_ringIndex = 0;
}

void QoLogSetCalendar(QoLogCalendar calendar)
{
    std::lock_guard<std::mutex> hold(g_logMutex);
    g_calendar = calendar;
}
