// The tracker with leak tracking off against bare malloc/free of the same sizes.
#include "BenchMain.h"
#include "IQoMemery.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A mix of the small object sizes the framework allocates, and a few larger.
constexpr uint32_t kSizes[] = { 16, 24, 40, 64, 100, 256, 512, 1000, 4096, 24, 48, 128 };
constexpr size_t kCount = sizeof(kSizes) / sizeof(kSizes[0]);

// Holds all 12 blocks at once and then frees them in allocation order, so a block is not simply
// handed back by the next request.
void BM_AllocBytes(benchmark::State& state)
{
    // Fetched once outside the loop, so the lookup is not part of the measured time.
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
    // One item is an allocation together with its release, 12 per iteration.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_AllocBytes);

void BM_Malloc(benchmark::State& state)
{
    void* blocks[kCount];
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) {
            blocks[i] = std::malloc(kSizes[i]);
            // Makes the pointer count as used; without it the compiler may remove the malloc and
            // free pair and leave nothing to time.
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (size_t i = 0; i < kCount; ++i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_Malloc);

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    // Allows the tracker 5% over malloc: 105 ns against 100 ns.
    program.ratios = { { "BM_AllocBytes", "BM_Malloc", 1.05 } };
    return program;
}
