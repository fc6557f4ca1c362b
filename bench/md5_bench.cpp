// CMd5 over 16 MiB against zlib's crc32 over the same buffer, a memory-speed
// reference for one pass over the data. The bytes-per-second column gives the
// digest's throughput.
#include "BenchMain.h"
#include "Md5.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <zlib.h>

namespace {

const std::string& Data()
{
    static const std::string bytes = [] {
        std::mt19937 rng(7);
        std::string all(16u << 20, '\0');
        for (char& c : all)
            c = static_cast<char>(rng());
        return all;
    }();
    return bytes;
}

void BM_Md5(benchmark::State& state)
{
    const std::string& data = Data();
    for (auto _ : state) {
        CMd5 md5(data.data(), static_cast<unsigned>(data.size()));
        benchmark::DoNotOptimize(md5.digest());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Md5)->Unit(benchmark::kMillisecond);

void BM_Crc32(benchmark::State& state)
{
    const std::string& data = Data();
    for (auto _ : state) {
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    // Goal: the speed of md5sum here (575 MB/s) against crc32 (about 2.3 GB/s).
    program.ratios = { { "BM_Md5", "BM_Crc32", 4.0 } };
    return program;
}
