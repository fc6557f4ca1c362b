#pragma once
// The frame every command-line tool of ours runs in: the memory tracker the
// runtime's libraries allocate through, no exception leaving main, and the
// shared ways of asking for and answering with the usage text.

#include "IQoMemery.h"
#include "OptionScanner.h"
#include "ToolExit.h"

#include <cstdio>
#include <exception>
#include <string>

// Who makes the memory tracker: the tool's frame, or the runtime's own boot
// (which creates one without looking for another).
enum class QoToolTracker { kMadeByMain, kMadeByBoot };

// Runs `run` and answers its exit status; kExitFailed when the tracker cannot
// be made or `run` throws (the reason goes to standard error as
// "<name>: <reason>").
inline int QoToolMain(const char* name, int argc, char** argv, int (*run)(int, char**),
    QoToolTracker tracker = QoToolTracker::kMadeByMain)
{
    const bool ownTracker = tracker == QoToolTracker::kMadeByMain;
    if (ownTracker && !IQoMemery::CreateInstance(name)) {
        std::fprintf(stderr, "%s: cannot create the memory tracker\n", name);
        return qotool::kExitFailed;
    }
    int status = qotool::kExitFailed;
    try {
        status = run(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", name, failure.what());
    }
    if (ownTracker)
        IQoMemery::ReleaseInstance();
    return status;
}

// Whether the command word asks for the usage text.
inline bool QoToolIsHelpCommand(const std::string& command)
{
    return qotool::IsHelpOption(command) || command == "help";
}

// Writes "<name>: <problem>" and the usage text to standard error; answers
// kExitUsage.
inline int QoToolUsage(const char* name, const std::string& problem, const char* usage)
{
    std::fprintf(stderr, "%s: %s\n%s", name, problem.c_str(), usage);
    return qotool::kExitUsage;
}
