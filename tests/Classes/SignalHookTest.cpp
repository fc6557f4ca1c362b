// The signal hook, installed in child processes: what their platform log
// printed and how they ended.
#include "SignalHook.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ChildEnd {
    int status; // as waitpid reports it
    std::string printed; // the child's standard error
};

// Runs `body` in a child process whose standard error (where the platform
// log prints) goes to the parent; the child exits with body's answer. A CPU
// limit ends a child that never stops.
ChildEnd RunInChild(int (*body)())
{
    ChildEnd end { -1, "" };
    int fds[2];
    if (pipe(fds) != 0)
        return end;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        const struct rlimit cpu = { 5, 5 };
        const struct rlimit core = { 0, 0 };
        setrlimit(RLIMIT_CPU, &cpu);
        setrlimit(RLIMIT_CORE, &core);
        _exit(body());
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fds[0], buffer, sizeof(buffer))) > 0) {
        if (end.printed.size() < 65536)
            end.printed.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    if (child > 0)
        waitpid(child, &end.status, 0);
    return end;
}

bool ExitedWith(int status, int code)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

int RaiseUser1()
{
    if (!QoInstallSignalHook())
        return 2;
    raise(SIGUSR1);
    return 0;
}

TEST(SignalHook, SigUsr1WritesItsNumberAtDebugPriority)
{
    const ChildEnd end = RunInChild(&RaiseUser1);
    EXPECT_TRUE(ExitedWith(end.status, 0)) << end.status;
    EXPECT_EQ("D/QoLog: signal error 10\n", end.printed);
}

sighandler_t HandlerOf(int nSignal)
{
    struct sigaction action = {};
    sigaction(nSignal, nullptr, &action);
    return action.sa_handler;
}

bool IsFault(int nSignal)
{
    return nSignal == SIGILL || nSignal == SIGBUS || nSignal == SIGFPE || nSignal == SIGSEGV;
}

// Exit codes: 0 all as expected; 10 + n signal n not routed before it was
// raised, 40 + n not routed afterwards, 70 + n a signal above 29 touched.
int RaiseEveryRoutedSignal()
{
    if (!QoInstallSignalHook())
        return 2;
    const sighandler_t hook = HandlerOf(SIGUSR1);
    if (hook == SIG_DFL || hook == SIG_IGN)
        return 3;
    for (int n = 1; n <= 29; ++n) {
        if (n == SIGKILL || n == SIGSTOP)
            continue;
        if (HandlerOf(n) != hook)
            return 10 + n;
        raise(n);
        // A fault signal falls back to its default action once handled.
        if (HandlerOf(n) != (IsFault(n) ? SIG_DFL : hook))
            return 40 + n;
    }
    for (int n = 30; n < SIGRTMIN; ++n) {
        if (HandlerOf(n) != SIG_DFL)
            return 70 + n;
    }
    return 0;
}

// Every signal from 1 to 29 that can be caught reaches the handler, which
// leaves the process running; signals from 30 on are not touched.
TEST(SignalHook, RoutesEveryCatchableSignalUpTo29)
{
    const ChildEnd end = RunInChild(&RaiseEveryRoutedSignal);
    EXPECT_TRUE(ExitedWith(end.status, 0)) << end.status;
    std::string expected;
    for (int n = 1; n <= 29; ++n) {
        if (n != SIGKILL && n != SIGSTOP)
            expected += "D/QoLog: signal error " + std::to_string(n) + "\n";
    }
    EXPECT_EQ(expected, end.printed);
}

// A real fault is reported once and then ends the process as it would have
// without the hook, instead of faulting again at the same instruction forever.
int TouchAProtectedPage()
{
    if (!QoInstallSignalHook())
        return 2;
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return 3;
    *static_cast<volatile char*>(page) = 1;
    return 4;
}

// Under an emulator (QO_EMULATOR set) the emulator itself reports the guest's
// death by SIGSEGV as the last line of its standard error; that one line is
// the emulator's, not the process's.
std::string WithoutEmulatorFaultLine(const std::string& printed)
{
    const std::string line = "qemu: uncaught target signal 11 (Segmentation fault) - core dumped\n";
    if (!std::getenv("QO_EMULATOR") || printed.size() < line.size()
        || printed.compare(printed.size() - line.size(), line.size(), line) != 0)
        return printed;
    return printed.substr(0, printed.size() - line.size());
}

TEST(SignalHook, RealFaultIsReportedOnceAndStillEndsTheProcess)
{
    const ChildEnd end = RunInChild(&TouchAProtectedPage);
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGSEGV) << end.status;
    EXPECT_EQ("D/QoLog: signal error 11\n", WithoutEmulatorFaultLine(end.printed));
}

} // namespace
