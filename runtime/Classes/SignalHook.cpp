#include "SignalHook.h"

#include <android/log.h>
#include <cerrno>
#include <csignal>
#include <cstddef>

namespace {

const int kLastRouted = 29;

// Only async-signal-safe work here: the text is built by hand in a stack
// buffer (the printf family is not safe in a handler) and written in one call.
// On the device the platform log sends the entry to the log daemon's socket in
// one write, which is safe in a handler. The desktop stand-in takes a lock and
// writes to standard error; a signal arriving while its own thread is inside
// the log would wait on that lock, which tests avoid by raising the signal
// outside any logging.
void OnSignal(int nSignal)
{
    static const char kPrefix[] = "signal error ";
    const int nSavedErrno = errno;
    char text[sizeof(kPrefix) + 12];
    size_t uLength = 0;
    for (; kPrefix[uLength] != '\0'; ++uLength)
        text[uLength] = kPrefix[uLength];
    char digits[12];
    size_t uDigits = 0;
    unsigned value = static_cast<unsigned>(nSignal);
    do {
        digits[uDigits++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (uDigits > 0)
        text[uLength++] = digits[--uDigits];
    text[uLength] = '\0';
    __android_log_write(ANDROID_LOG_DEBUG, "QoLog", text);
    errno = nSavedErrno;
}

bool IsFault(int nSignal)
{
    return nSignal == SIGILL || nSignal == SIGBUS || nSignal == SIGFPE || nSignal == SIGSEGV;
}

} // namespace

bool QoInstallSignalHook()
{
    bool bAll = true;
    for (int nSignal = 1; nSignal <= kLastRouted; ++nSignal) {
        if (nSignal == SIGKILL || nSignal == SIGSTOP)
            continue;
        struct sigaction action = {};
        action.sa_handler = &OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | (IsFault(nSignal) ? SA_RESETHAND : 0);
        if (sigaction(nSignal, &action, nullptr) != 0)
            bAll = false;
    }
    return bAll;
}
