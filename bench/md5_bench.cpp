// CMd5 over 16 MiB against OpenSSL's EVP MD5 over the same buffer in the same
// process, the digest a studio would otherwise link. The set-up checks that
// both give the same digest before anything is timed.
#include "BenchMain.h"
#include "Md5.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <openssl/evp.h>
#include <random>
#include <string>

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

bool EvpMd5(const std::string& data, unsigned char (&out)[16])
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned len = 0;
    const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1
        && EVP_DigestUpdate(ctx, data.data(), data.size()) == 1 && EVP_DigestFinal_ex(ctx, out, &len) == 1
        && len == 16;
    EVP_MD_CTX_free(ctx);
    return ok;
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

void BM_EvpMd5(benchmark::State& state)
{
    const std::string& data = Data();
    unsigned char out[16];
    for (auto _ : state) {
        if (!EvpMd5(data, out)) {
            state.SkipWithError("EVP MD5 failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_EvpMd5)->Unit(benchmark::kMillisecond);

bool DigestsAgree()
{
    const std::string& data = Data();
    unsigned char theirs[16];
    CMd5 ours(data.data(), static_cast<unsigned>(data.size()));
    if (!EvpMd5(data, theirs) || std::memcmp(ours.digest(), theirs, sizeof(theirs)) != 0) {
        std::fprintf(stderr, "CMd5 and EVP MD5 disagree on the benchmark's data\n");
        return false;
    }
    return true;
}

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    // Goal: at least 0.95 of OpenSSL's speed, a time ratio of 1 / 0.95.
    program.ratios = { { "BM_Md5", "BM_EvpMd5", 1.06 } };
    program.setUp = DigestsAgree;
    return program;
}
