// The file access layer against the plain C library doing the same work:
// a whole 1 MiB packaged file by QoFDump against fopen/fread of the same bytes
// as a loose file; QoFCheck of a packaged path (two loose-file probes and an
// index lookup) against two stat() calls; the path hash alone.
#include "BenchMain.h"
#include "QoFileAccess.h"
#include "QoFpCommon.h"
#include "QoPackFixture.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr size_t kBigFile = 1 << 20;
const char kBigPath[] = "ui/maps/big_world_map.bin";
const char kCheckPath[] = "ui/textures/hero_walk_03.png";

std::string g_loose;
std::string g_missingPatch;
std::string g_missingRes;
std::unique_ptr<TempDir> g_dir;

void BM_QoFDump(benchmark::State& state)
{
    for (auto _ : state) {
        void* buffer = nullptr;
        unsigned size = 0;
        if (QoFDump(kBigPath, buffer, size) != QOR_OK || size != kBigFile) {
            state.SkipWithError("QoFDump failed");
            break;
        }
        benchmark::DoNotOptimize(buffer);
        QoFUndump(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigFile);
}
BENCHMARK(BM_QoFDump);

void BM_Fread(benchmark::State& state)
{
    for (auto _ : state) {
        FILE* file = std::fopen(g_loose.c_str(), "rb");
        if (!file) {
            state.SkipWithError("fopen failed");
            break;
        }
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        void* buffer = std::malloc(static_cast<size_t>(size));
        const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file);
        std::fclose(file);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
        if (got != kBigFile) {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigFile);
}
BENCHMARK(BM_Fread);

void BM_QoFCheck(benchmark::State& state)
{
    for (auto _ : state) {
        if (QoFCheck(kCheckPath, QOFT_ANY) != 1) {
            state.SkipWithError("QoFCheck missed the packaged file");
            break;
        }
    }
}
BENCHMARK(BM_QoFCheck);

// The two loose-file probes QoFCheck makes before it asks the package.
void BM_TwoStat(benchmark::State& state)
{
    struct stat info;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stat(g_missingPatch.c_str(), &info));
        benchmark::DoNotOptimize(stat(g_missingRes.c_str(), &info));
    }
}
BENCHMARK(BM_TwoStat);

void BM_FileNameToId(benchmark::State& state)
{
    // Typical resource paths of 30 bytes, mixed case and separators.
    const std::vector<std::string> paths = {
        "ui/textures/Hero_Walk_0003.png",
        "db/tables/ItemDropRateTab.sql",
        "script\\battle\\SkillEffect.lua",
        "layout/panels/ShopMainView.ccb",
        "sound/effects/sword_swing_2.ogg",
        "//font/cn/BoldCaption_48px.fnt",
    };
    size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CQoFpCommon::FileNameToId(paths[n].c_str()));
        n = n + 1 == paths.size() ? 0 : n + 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FileNameToId);

bool Prepare(const TempDir& dir)
{
    const std::string root = dir / "root/";
    const std::string res = dir / "res/";
    std::string big(kBigFile, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 2654435761u >> 13);
    if (!WriteFiles(
            root, { { kBigPath, big }, { kCheckPath, std::string(4000, 'p') }, { "ui/other.txt", "x" } }))
        return false;
    std::filesystem::create_directories(res + "ini");
    std::filesystem::create_directories(dir / "patch");
    if (!MakePackage(res + "ui.pak", root, { "ui" }) || !WriteFileText(res + "ini/data.ini", "ui.pak\n"))
        return false;
    g_loose = dir / "loose.bin";
    g_missingPatch = dir / "patch/" + kCheckPath;
    g_missingRes = res + kCheckPath;
    return WriteFileText(g_loose, big) && QoPackagesInit(res.c_str(), (dir / "patch/").c_str()) == QOR_OK;
}

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    // Throughput at least 0.9 of fread's is a time ratio of at most 1/0.9.
    program.ratios = { { "BM_QoFDump", "BM_Fread", 1.0 / 0.9 }, { "BM_QoFCheck", "BM_TwoStat", 1.2 } };
    program.setUp = [] {
        g_dir = std::make_unique<TempDir>();
        if (Prepare(*g_dir))
            return true;
        std::fprintf(stderr, "package_bench: could not prepare the package\n");
        return false;
    };
    program.tearDown = [] {
        QoPackagesClose(nullptr);
        g_dir.reset();
    };
    return program;
}
