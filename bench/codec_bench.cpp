// The string codecs on 16 MiB of text-like data: the zlib ones against zlib's
// one-shot compress2/uncompress at the same level, the QuickLZ ones against
// the zlib ones (QuickLZ exists to be much faster than zlib).
#include "BenchMain.h"
#include "QoZip.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <zlib.h>

namespace {

// Words from a small vocabulary, like script and configuration text.
const std::string& TextData()
{
    static const std::string text = [] {
        static const char* const kWords[] = { "local", "function", "end", "return", "self", "nil", "then",
            "if", "=", "(", ")", "\n", "    ", "Qo", "value", "1024", "player", "x", "y", "width", "height",
            "true", "false", ",", "." };
        std::mt19937 rng(42);
        std::string all;
        all.reserve((16u << 20) + 16);
        while (all.size() < (16u << 20)) {
            all += kWords[rng() % (sizeof(kWords) / sizeof(kWords[0]))];
            if (rng() % 3 == 0)
                all += ' ';
        }
        all.resize(16u << 20);
        return all;
    }();
    return text;
}

const StringT& ZlibPacked()
{
    static const StringT packed = Qo::Zlib::Deflate(TextData());
    return packed;
}

void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(TextData().size()));
}

void BM_ZlibDeflate(benchmark::State& state)
{
    const StringT data = TextData();
    for (auto _ : state)
        benchmark::DoNotOptimize(Qo::Zlib::Deflate(data));
    SetBytes(state);
}
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond);

void BM_Compress2(benchmark::State& state)
{
    const std::string& data = TextData();
    for (auto _ : state) {
        std::string out(compressBound(data.size()), '\0');
        uLongf size = out.size();
        compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
            data.size(), Z_DEFAULT_COMPRESSION);
        out.resize(size);
        benchmark::DoNotOptimize(out);
    }
    SetBytes(state);
}
BENCHMARK(BM_Compress2)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state)
{
    const StringT& packed = ZlibPacked();
    for (auto _ : state)
        benchmark::DoNotOptimize(Qo::Zlib::Inflate(packed));
    SetBytes(state);
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

void BM_Uncompress(benchmark::State& state)
{
    const StringT& packed = ZlibPacked();
    for (auto _ : state) {
        std::string out(TextData().size(), '\0');
        uLongf size = out.size();
        uncompress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(packed.data()),
            packed.size());
        benchmark::DoNotOptimize(out);
    }
    SetBytes(state);
}
BENCHMARK(BM_Uncompress)->Unit(benchmark::kMillisecond);

void BM_QuickLZDeflate(benchmark::State& state)
{
    const StringT data = TextData();
    for (auto _ : state)
        benchmark::DoNotOptimize(Qo::QuickLZ::Deflate(data));
    SetBytes(state);
}
BENCHMARK(BM_QuickLZDeflate)->Unit(benchmark::kMillisecond);

void BM_QuickLZInflate(benchmark::State& state)
{
    static const StringT packed = Qo::QuickLZ::Deflate(TextData());
    for (auto _ : state)
        benchmark::DoNotOptimize(Qo::QuickLZ::Inflate(packed));
    SetBytes(state);
}
BENCHMARK(BM_QuickLZInflate)->Unit(benchmark::kMillisecond);

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    // Throughput goals: Zlib at least 0.8 of zlib's one-shot calls; QuickLZ
    // packing 4 times and unpacking 1.5 times as fast as Zlib.
    program.ratios = { { "BM_ZlibDeflate", "BM_Compress2", 1.25 },
        { "BM_ZlibInflate", "BM_Uncompress", 1.25 }, { "BM_QuickLZDeflate", "BM_ZlibDeflate", 0.25 },
        { "BM_QuickLZInflate", "BM_ZlibInflate", 1.0 / 1.5 } };
    return program;
}
