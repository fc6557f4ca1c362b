#pragma once
// Starts and ends the test peers written in Python: /usr/bin/python3 (the
// python3 on PATH may be another interpreter) run isolated (-I: no PYTHON*
// variable or user site of the caller's reaches it), ended by its pid.

#include <string>
#include <sys/types.h>
#include <vector>

// Runs `script` with `args`, its standard input from `stdinFd` (/dev/null when
// negative) and its standard output to `stdoutFd`; the pid, or -1 with the
// reason in `failure`. The caller closes its ends of both descriptors.
pid_t SpawnPythonPeer(const std::string& script, const std::vector<std::string>& args, int stdinFd,
    int stdoutFd, std::string& failure);

// Kills the peer and reaps it; nothing for a pid <= 0.
void EndPythonPeer(pid_t pid);
