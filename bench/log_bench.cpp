// WriteLog of distinct messages (formatted, ringed, appended to the daily file)
// against a plain fopen/fprintf/fclose of the same line.
#include <android/log_capture.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "QoLog.h"

namespace {

std::string g_folder;

// Distinct messages, so the repeat filter drops nothing.
constexpr const char* kMessage = "QoNet: socket %d sent %d bytes to the game server";

void BM_WriteLog(benchmark::State& state)
{
    int counter = 0;
    for (auto _ : state) {
        ++counter;
        benchmark::DoNotOptimize(WriteLog(kMessage, counter, counter * 3));
    }
}
BENCHMARK(BM_WriteLog);

void BM_PlainFile(benchmark::State& state)
{
    int counter = 0;
    char message[1024];
    char fileName[1024];
    for (auto _ : state) {
        ++counter;
        std::snprintf(message, sizeof(message), kMessage, counter, counter * 3);
        const time_t now = time(nullptr);
        struct tm local = {};
        localtime_r(&now, &local);
        std::snprintf(fileName, sizeof(fileName), "%s/plain_%d_%d_%d.log", g_folder.c_str(),
            local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        FILE* file = std::fopen(fileName, "a+");
        if (file) {
            std::fprintf(file, "%s -- %d-%d-%d %d:%d:%d\n", message, local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
            std::fclose(file);
        }
    }
}
BENCHMARK(BM_PlainFile);

void Silent(int, const char*, const char*, void*) {}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Pair {
        std::string ours;
        std::string baseline;
        double goal;
    };
    explicit RatioReporter(std::vector<Pair> pairs) : m_pairs(std::move(pairs)) {}

    // With repetitions the median counts; otherwise the single run.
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
        for (const auto& median : m_medians)
            m_times[median.first] = median.second;
        for (const Pair& pair : m_pairs) {
            const auto ours = m_times.find(pair.ours);
            const auto baseline = m_times.find(pair.baseline);
            if (ours == m_times.end() || baseline == m_times.end() || baseline->second <= 0)
                continue;
            GetOutputStream() << "ratio " << pair.ours << " / " << pair.baseline << " = "
                              << ours->second / baseline->second << " (goal <= " << pair.goal << ")\n";
        }
        ConsoleReporter::Finalize();
    }

private:
    std::vector<Pair> m_pairs;
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_medians;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::string pattern = (std::filesystem::temp_directory_path() / "qobench-XXXXXX").string();
    if (!mkdtemp(&pattern[0]))
        return 1;
    g_folder = pattern;
    LogInit(g_folder.c_str());
    // Both sides do the same file work; the platform log's stderr copy is off.
    AndroidLogSetCapture(&Silent, nullptr, true);

    RatioReporter reporter({{"BM_WriteLog", "BM_PlainFile", 1.3}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    AndroidLogSetCapture(nullptr, nullptr, false);
    LogInit("");
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
    return 0;
}
