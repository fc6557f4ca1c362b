#pragma once
// The signal hook: a diagnostic aid a host may install; the boot does not.

// Routes signals 1 to 29, apart from the two that cannot be caught (SIGKILL,
// SIGSTOP), to a handler that writes "signal error <number>" to the platform
// log at debug priority. Interrupted system calls restart. The fault signals
// (SIGILL, SIGBUS, SIGFPE, SIGSEGV) fall back to their default action once
// handled, so a real fault still ends the process after its line instead of
// faulting again forever. Answers whether every signal was routed.
bool QoInstallSignalHook();
