#pragma once
// The main every benchmark program shares: Google Benchmark's flags, the
// memory tracker, the program's own set-up around the run and, after the
// table, our time over the baseline's for each pair the program names.

#include <functional>
#include <string>
#include <vector>

// One "ours / baseline" pair of benchmark names and the time ratio ours
// should stay at or below.
struct QoBenchRatio {
    std::string ours;
    std::string baseline;
    double goal;
};

struct QoBenchProgram {
    std::vector<QoBenchRatio> ratios;
    // False when the program boots the runtime, whose launch makes the
    // tracker itself.
    bool makeTracker = true;
    // Before the benchmarks; false ends the program with status 1 and runs
    // none (the set-up says why on stderr).
    std::function<bool()> setUp;
    // After the benchmarks, and after a failed set-up too.
    std::function<void()> tearDown;
};

// Defined by each benchmark program: what the shared main runs around its
// benchmarks.
QoBenchProgram QoDescribeBenchProgram();
