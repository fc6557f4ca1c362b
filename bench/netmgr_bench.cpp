// The game channel's frame work for one 1 KiB message: building the frame
// and verifying it again as the receive side does, against the floor of that
// work, two BPHash passes over the payload and one copy of it.
#include "BenchMain.h"
#include "GameNet/NetMgr.h"
#include "QoHash.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const StringT& Payload()
{
    static const StringT bytes = [] {
        std::mt19937 rng(11);
        StringT all(1024, '\0');
        for (char& c : all)
            c = static_cast<char>(rng());
        return all;
    }();
    return bytes;
}

void BM_FrameBuildAndVerify(benchmark::State& state)
{
    const StringT& payload = Payload();
    for (auto _ : state) {
        std::vector<char> frame;
        StringT received;
        const bool built = CNetMgr::BuildFrame(payload, frame);
        const CNetMgr::UnitCheck check = CNetMgr::CheckUnit(frame, received);
        if (!built || check.eKind != CNetMgr::UnitCheck::FRAME || received.size() != payload.size()) {
            state.SkipWithError("the frame did not verify");
            break;
        }
        benchmark::DoNotOptimize(received.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Payload().size()));
}
BENCHMARK(BM_FrameBuildAndVerify)->Repetitions(5);

void BM_TwoHashesAndACopy(benchmark::State& state)
{
    const StringT& payload = Payload();
    std::vector<char> copy(payload.size());
    for (auto _ : state) {
        HASH_RET_TYPE sent = BPHash(payload);
        benchmark::DoNotOptimize(sent);
        std::memcpy(copy.data(), payload.data(), payload.size());
        benchmark::ClobberMemory();
        HASH_RET_TYPE checked = BPHash(payload);
        benchmark::DoNotOptimize(checked);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Payload().size()));
}
BENCHMARK(BM_TwoHashesAndACopy)->Repetitions(5);

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    program.ratios = { { "BM_FrameBuildAndVerify/repeats:5", "BM_TwoHashesAndACopy/repeats:5", 1.3 } };
    return program;
}
