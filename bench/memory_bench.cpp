// The tracker with leak tracking off against bare malloc/free of the same sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "IQoMemery.h"

namespace {

// A mix of the small object sizes the framework allocates, and a few larger.
constexpr uint32_t kSizes[] = {16, 24, 40, 64, 100, 256, 512, 1000, 4096, 24, 48, 128};
constexpr size_t kCount = sizeof(kSizes) / sizeof(kSizes[0]);

void BM_AllocBytes(benchmark::State& state)
{
    IQoMemery* memory = IQoMemery::GetInstance();
    void* blocks[kCount];
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) {
            blocks[i] = memory->AllocBytes(kSizes[i], __FILE__, __LINE__);
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (size_t i = 0; i < kCount; ++i)
            memory->DeallocBytes(blocks[i]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_AllocBytes);

void BM_Malloc(benchmark::State& state)
{
    void* blocks[kCount];
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) {
            blocks[i] = std::malloc(kSizes[i]);
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (size_t i = 0; i < kCount; ++i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_Malloc);

// Prints, after the table, our time over the baseline's for each pair.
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
    if (!IQoMemery::CreateInstance("Bench"))
        return 1;
    RatioReporter reporter({{"BM_AllocBytes", "BM_Malloc", 1.05}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    IQoMemery::ReleaseInstance();
    return 0;
}
