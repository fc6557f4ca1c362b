#pragma once
// The frame every command-line tool of ours runs in: the memory tracker the
// runtime's libraries allocate through, and no exception leaving main.

#include <cstdio>
#include <exception>

#include "IQoMemery.h"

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
