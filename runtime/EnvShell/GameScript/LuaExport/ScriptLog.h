#pragma once
// The scripts' log functions (WriteLog, DbgPrtCon, DbgPrtOut in Lua). The
// native ones are printf-style; a script's text is data, so a '%' in it is
// written as it is and never read as a format. A null text (the binding passes
// nil as null) writes an empty message. Any thread, as the log itself.

// Writes `text` to the log (cut at 1023 bytes, repeats dropped as the log does).
void QoScriptWriteLog(const char* text);
// Writes `text` to the debug console output.
void QoScriptDbgPrtCon(const char* text);
// Writes `text` to the debug output.
void QoScriptDbgPrtOut(const char* text);
