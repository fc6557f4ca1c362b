#pragma once
// The log: one printf-style sink for every diagnostic. Each message goes to the
// daily log file in the log folder and to the platform log (info, tag "QoLog").
// Safe from any thread: one process-wide lock keeps concurrent messages whole.

#include <cstdint>
#include <ctime>

struct timeval;
struct timezone;

// Formats the message (cut to 1023 characters), drops it when it equals one of
// the five most recent messages, appends it to "<folder>/<year>_<month>_<day>.log"
// and sends it to the platform log. Answers 0 when nothing was written,
// otherwise the platform log's result. A null format answers 0.
int WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sets the log folder; null leaves it unchanged. Until a folder is set the file
// step is skipped and messages reach only the platform log.
void LogInit(const char* folder);

// The engine's log hook: formats into a 16 KiB buffer and hands the message to
// the script host's traceback when one is installed (QoLogSetScriptTraceHook);
// otherwise writes the singleton assertion line and the message itself.
int EngineWriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Debug-console hooks; they do nothing on this platform (DbgPrtOut reaches
// only the test seam below).
void DbgPrtCon(const char* format, ...);
void DbgPrtOut(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Wall-clock time into `tv`; the time-zone argument is ignored.
int GetTimeOfDay(struct timeval* tv, struct timezone* tz);

// Installed by the script host when it exists, removed when it goes: receives
// the engine's messages for the script traceback. Null removes it.
using QoScriptTraceHook = void (*)(const char* message);
void QoLogSetScriptTraceHook(QoScriptTraceHook hook);

// ---- Test seams (not reachable from scripts) ----

// Test seam: receives every message exactly as WriteLog writes it (after the
// ring has dropped repeats), before the file and platform steps. Null removes it.
using QoLogCapture = void (*)(const char* message, void* context);
void QoLogSetCapture(QoLogCapture capture, void* context);

// Test seam: receives every DbgPrtOut message, formatted whole (no length
// limit, no ring). Null removes it.
void QoLogSetDebugCapture(QoLogCapture capture, void* context);

// Test seam: empties the five-slot ring of recent messages and rewinds its index.
void QoLogResetRing();

// Test seam: replaces the local calendar time used for the daily file name and
// the line's time stamp. Null restores the real calendar.
using QoLogCalendar = struct tm (*)();
void QoLogSetCalendar(QoLogCalendar calendar);
