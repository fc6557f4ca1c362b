/*
 * Collects the time of each benchmark that succeeds while the normal table is printed, then
 * divides pairs of them at the end. ReportRuns fills two maps keyed by run name, and Finalize
 * merges and reads them, so it must come last. A pair matches only by the full run name, with
 * suffixes such as "/repeats:5/real_time".
 */
#pragma once
// Console reporter that prints, after the table, our time over the baseline's
// for each pair of benchmarks. With repetitions the median counts; otherwise
// the single run.

#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::vector<QoBenchRatio> pairs, OutputOptions options)
        : ConsoleReporter(options)
        , m_pairs(std::move(pairs))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                m_times[name] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        // Repetitions share one run name, so m_times holds just the last of them until the median
        // replaces it.
        for (const auto& median : m_medians)
            m_times[median.first] = median.second;
        for (const QoBenchRatio& pair : m_pairs) {
            const auto ours = m_times.find(pair.ours);
            const auto baseline = m_times.find(pair.baseline);
            // A benchmark that failed or was filtered out has no entry, so its pair prints
            // nothing.
            if (ours == m_times.end() || baseline == m_times.end() || baseline->second <= 0)
                continue;
            GetOutputStream() << "ratio " << pair.ours << " / " << pair.baseline << " = "
                              << ours->second / baseline->second << " (goal <= " << pair.goal << ")\n";
        }
        ConsoleReporter::Finalize();
    }

private:
    std::vector<QoBenchRatio> m_pairs;
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_medians;
};
