// The string codecs on 16 MiB of text-like data: the zlib ones against zlib's
// one-shot compress2/uncompress at the same level, the QuickLZ ones against
// the zlib ones (QuickLZ exists to be much faster than zlib). On 16 MiB of
// text mixed with binary records QuickLZ is set beside zlib and, where
// liblz4 is installed, beside LZ4.
#include "BenchMain.h"
#include "QoZip.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <string>
#include <zlib.h>
#ifdef QO_BENCH_LZ4
#include <lz4.h>
#endif

namespace {

// Words from a small vocabulary, like script and configuration text.
const std::string& TextData()
{
    // Built once, on the first call. Each benchmark here reaches its data before its timing loop,
    // so the building is not timed.
    static const std::string text = [] {
        static const char* const kWords[] = { "local", "function", "end", "return", "self", "nil", "then",
            "if", "=", "(", ")", "\n", "    ", "Qo", "value", "1024", "player", "x", "y", "width", "height",
            "true", "false", ",", "." };
        // The seed is fixed and the standard defines mt19937's output, so each run packs the same
        // bytes and figures from different runs can be compared.
        std::mt19937 rng(42);
        std::string all;
        // The last pass starts below 16 MiB and adds at most 9 bytes ("function" and a space), so
        // 16 spare bytes avoid a reallocation. The resize below cuts the excess.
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

// Text in 64 KiB stretches between binary ones: records of little-endian
// fields that drift slowly (positions, sizes, flags) and a share of noise,
// like saved scenes beside scripts in a package.
const std::string& MixData()
{
    static const std::string mix = [] {
        constexpr std::size_t kStretch = 64u << 10;
        const std::string& text = TextData();
        std::mt19937 rng(7);
        auto next = [&rng](uint32_t below) { return static_cast<uint32_t>(rng() % below); };
        std::string all;
        all.reserve((16u << 20) + kStretch);
        uint32_t x = 0;
        uint32_t y = 0;
        for (std::size_t i = 0; all.size() < (16u << 20); ++i) {
            if (i % 2 == 0) {
                // The modulus keeps the start at least one stretch before the end of the text, so
                // append always finds a full 64 KiB. At i = 2 it copies from offset 131072, which
                // is also where the stretch lands in the mix.
                all.append(text, (i * kStretch) % (text.size() - kStretch), kStretch);
                continue;
            }
            // A record is 16 bytes and a stretch 65536, so 4096 records fill it exactly and the
            // next text stretch starts on a 64 KiB boundary.
            const std::size_t stop = all.size() + kStretch;
            while (all.size() < stop) {
                x += next(8);
                y += next(3);
                // Braces evaluate left to right, so the random draws keep a fixed order and the
                // data stays the same. The third field is 64, 80, 96 or 112; the fourth is noise
                // in about one record of 16 and otherwise 1.
                const uint32_t fields[4]
                    = { x, y, 64u + next(4) * 16u, next(16) == 0 ? static_cast<uint32_t>(rng()) : 1u };
                for (uint32_t f : fields) {
                    // Shifting writes the low byte first whatever the host's byte order: 0x0102
                    // becomes 02 01 00 00.
                    for (int b = 0; b < 4; ++b)
                        all.push_back(static_cast<char>(f >> (8 * b)));
                }
            }
        }
        all.resize(16u << 20);
        return all;
    }();
    return mix;
}

// Both zlib unpacking benchmarks read this one packed string, so their times differ by the
// unpacking code and not by the input.
const StringT& ZlibPacked()
{
    static const StringT packed = Qo::Zlib::Deflate(TextData());
    return packed;
}

// Throughput in bytes of the unpacked data.
void SetBytes(benchmark::State& state, const StringT& data)
{
    // Call it after the timing loop, when iterations() has its final count. Both factors are
    // widened first because 256 passes over 16 MiB already make 2^32 bytes, too many for a 32-bit
    // size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void BM_ZlibDeflate(benchmark::State& state)
{
    // Made outside the loop, so turning the text into a StringT is not timed.
    const StringT data = TextData();
    for (auto _ : state)
        benchmark::DoNotOptimize(Qo::Zlib::Deflate(data));
    SetBytes(state, TextData());
}
// Recorded times are in the benchmark's own unit, so the two sides of a ratio must use the same
// one.
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond);

void BM_Compress2(benchmark::State& state)
{
    const std::string& data = TextData();
    for (auto _ : state) {
        // compressBound gives the worst-case size, so the output always fits. Allocating and
        // zero-filling the buffer inside the loop makes them part of the baseline's time.
        std::string out(compressBound(data.size()), '\0');
        // This holds the buffer's capacity going in and the packed length coming out, so it has to
        // be set again on each pass.
        uLongf size = out.size();
        compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
            data.size(), Z_DEFAULT_COMPRESSION);
        out.resize(size);
        benchmark::DoNotOptimize(out);
    }
    SetBytes(state, TextData());
}
BENCHMARK(BM_Compress2)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state)
{
    const StringT& packed = ZlibPacked();
    for (auto _ : state)
        benchmark::DoNotOptimize(Qo::Zlib::Inflate(packed));
    SetBytes(state, TextData());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

void BM_Uncompress(benchmark::State& state)
{
    const StringT& packed = ZlibPacked();
    for (auto _ : state) {
        // uncompress needs a buffer large enough for the whole result, and the size is known here
        // because the packed text came from TextData().
        std::string out(TextData().size(), '\0');
        uLongf size = out.size();
        uncompress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(packed.data()),
            packed.size());
        benchmark::DoNotOptimize(out);
    }
    SetBytes(state, TextData());
}
BENCHMARK(BM_Uncompress)->Unit(benchmark::kMillisecond);

void BM_QuickLZDeflate(benchmark::State& state)
{
    const StringT data = TextData();
    for (auto _ : state)
        benchmark::DoNotOptimize(Qo::QuickLZ::Deflate(data));
    SetBytes(state, TextData());
}
BENCHMARK(BM_QuickLZDeflate)->Unit(benchmark::kMillisecond);

void BM_QuickLZInflate(benchmark::State& state)
{
    // The library may call this function several times while it settles on an iteration count; the
    // static keeps the packing to one run, outside the loop.
    static const StringT packed = Qo::QuickLZ::Deflate(TextData());
    for (auto _ : state)
        benchmark::DoNotOptimize(Qo::QuickLZ::Inflate(packed));
    SetBytes(state, TextData());
}
BENCHMARK(BM_QuickLZInflate)->Unit(benchmark::kMillisecond);

void BM_ZlibInflateMix(benchmark::State& state)
{
    static const StringT packed = Qo::Zlib::Deflate(MixData());
    for (auto _ : state)
        benchmark::DoNotOptimize(Qo::Zlib::Inflate(packed));
    SetBytes(state, MixData());
}
BENCHMARK(BM_ZlibInflateMix)->Unit(benchmark::kMillisecond);

void BM_QuickLZDeflateMix(benchmark::State& state)
{
    const StringT data = MixData();
    for (auto _ : state)
        benchmark::DoNotOptimize(Qo::QuickLZ::Deflate(data));
    SetBytes(state, MixData());
}
BENCHMARK(BM_QuickLZDeflateMix)->Unit(benchmark::kMillisecond);

void BM_QuickLZInflateMix(benchmark::State& state)
{
    static const StringT packed = Qo::QuickLZ::Deflate(MixData());
    // Shown beside the time, so speed can be weighed against packed size. BM_Lz4DecompressMix
    // reports the same counter for the same data.
    state.counters["packed_bytes"] = static_cast<double>(packed.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(Qo::QuickLZ::Inflate(packed));
    SetBytes(state, MixData());
}
BENCHMARK(BM_QuickLZInflateMix)->Unit(benchmark::kMillisecond);

#ifdef QO_BENCH_LZ4
const std::string& Lz4Packed()
{
    static const std::string packed = [] {
        const std::string& data = MixData();
        std::string out(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(data.size()))), '\0');
        const int size = LZ4_compress_default(
            data.data(), &out[0], static_cast<int>(data.size()), static_cast<int>(out.size()));
        // LZ4 returns 0 when packing fails, which leaves an empty string here; BM_Lz4DecompressMix
        // then shows packed_bytes as 0 and reports an error.
        out.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        return out;
    }();
    return packed;
}

void BM_Lz4CompressMix(benchmark::State& state)
{
    const std::string& data = MixData();
    for (auto _ : state) {
        // LZ4 takes its sizes as int, and 16 MiB and its bound fit easily. The buffer is made on
        // each pass, as in BM_Compress2.
        std::string out(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(data.size()))), '\0');
        const int size = LZ4_compress_default(
            data.data(), &out[0], static_cast<int>(data.size()), static_cast<int>(out.size()));
        out.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        benchmark::DoNotOptimize(out);
    }
    SetBytes(state, MixData());
}
BENCHMARK(BM_Lz4CompressMix)->Unit(benchmark::kMillisecond);

void BM_Lz4DecompressMix(benchmark::State& state)
{
    const std::string& packed = Lz4Packed();
    state.counters["packed_bytes"] = static_cast<double>(packed.size());
    for (auto _ : state) {
        std::string out(MixData().size(), '\0');
        const int size = LZ4_decompress_safe(
            packed.data(), &out[0], static_cast<int>(packed.size()), static_cast<int>(out.size()));
        // A malformed block gives a negative result, so this catches failure as well as a wrong
        // length; the bytes themselves are not compared. RatioReporter ignores a run with an
        // error, so the LZ4 pair is then left out.
        if (size != static_cast<int>(out.size()))
            state.SkipWithError("LZ4 did not restore the data");
        benchmark::DoNotOptimize(out);
    }
    SetBytes(state, MixData());
}
BENCHMARK(BM_Lz4DecompressMix)->Unit(benchmark::kMillisecond);
#endif

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    // Throughput goals: Zlib at least 0.8 of zlib's one-shot packing and
    // within 5% of its unpacking; QuickLZ packing 4 times and unpacking 1.8
    // times as fast as Zlib. Against LZ4, which rebuilds no table while it
    // unpacks, the pairs record the gap; their goals only flag a regression.
    program.ratios = { { "BM_ZlibDeflate", "BM_Compress2", 1.25 },
        { "BM_ZlibInflate", "BM_Uncompress", 1.05 }, { "BM_QuickLZDeflate", "BM_ZlibDeflate", 0.25 },
        { "BM_QuickLZInflate", "BM_ZlibInflate", 1.0 / 1.8 },
        { "BM_QuickLZInflateMix", "BM_ZlibInflateMix", 1.0 / 1.8 },
        { "BM_QuickLZDeflateMix", "BM_Lz4CompressMix", 4.0 },
        { "BM_QuickLZInflateMix", "BM_Lz4DecompressMix", 8.0 } };
    return program;
}
