#pragma once
// The frame every command-line tool of ours runs in: the memory tracker the
// runtime's libraries allocate through, no exception leaving main, and the
// shared ways of asking for and answering with the usage text.

#include "IQoMemery.h"

#include <cstdio>
#include <exception>
#include <string>

// Runs `run` and answers its exit status; 1 when the tracker cannot be made
// or `run` throws (the reason goes to standard error as "<name>: <reason>").
inline int QoToolMain(const char* name, int argc, char** argv, int (*run)(int, char**))
{
    if (!IQoMemery::CreateInstance(name)) {
        std::fprintf(stderr, "%s: cannot create the memory tracker\n", name);
        return 1;
    }
    int status = 1;
    try {
        status = run(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", name, failure.what());
    }
    IQoMemery::ReleaseInstance();
    return status;
}

// Whether an option asks for the usage text.
inline bool QoToolIsHelpOption(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

// Whether the command word asks for the usage text.
inline bool QoToolIsHelpCommand(const std::string& command)
{
    return QoToolIsHelpOption(command) || command == "help";
}

// Writes "<name>: <problem>" and the usage text to standard error; answers the
// usage exit status, 2.
inline int QoToolUsage(const char* name, const std::string& problem, const char* usage)
{
    std::fprintf(stderr, "%s: %s\n%s", name, problem.c_str(), usage);
    return 2;
}
