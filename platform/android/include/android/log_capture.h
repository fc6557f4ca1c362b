#pragma once
// Test hook of the platform log: receives every entry (priority, tag, text).
// While a capture is set, entries still go to standard error unless `quiet`.

using AndroidLogCapture = void (*)(int prio, const char* tag, const char* text, void* context);
void AndroidLogSetCapture(AndroidLogCapture capture, void* context, bool quiet);
