/*
 * Takes a benchmark program from its flags to its exit status, making the tracker, when one is
 * wanted, before the program's set-up and releasing it after the tear-down, so both hooks run
 * while it exists.
 */
#include "BenchMain.h"

#include "IQoMemery.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const QoBenchProgram program = QoDescribeBenchProgram();
    if (program.makeTracker && !IQoMemery::CreateInstance("Bench")) {
        std::fprintf(stderr, "%s: cannot create the memory tracker\n", argv[0]);
        return 1;
    }
    // An empty setUp counts as success. It is tested first because calling an empty std::function
    // throws.
    const bool ready = !program.setUp || program.setUp();
    if (ready) {
        // Colours only on a terminal, so saved figures stay plain text.
        RatioReporter reporter(program.ratios,
            isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                  : benchmark::ConsoleReporter::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    if (program.tearDown)
        program.tearDown();
    benchmark::Shutdown();
    if (program.makeTracker)
        IQoMemery::ReleaseInstance();
    return ready ? 0 : 1;
}
