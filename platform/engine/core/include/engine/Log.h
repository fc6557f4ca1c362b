#pragma once
// The engine's printf-style log, through a replaceable hook. Without a hook the
// message goes to the platform log.

namespace engine {

using LogHook = int (*)(const char* format, ...);
// Null restores the default.
void SetLogHook(LogHook hook);
LogHook GetLogHook();
// Reports through the hook; script and file texts belong in the arguments.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace engine
