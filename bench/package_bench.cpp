// The file access layer against the plain C library doing the same work:
// a whole 1 MiB packaged file by QoFDump against fopen/fread of the same bytes
// as a loose file; QoFCheck of a packaged path (two loose-file probes and an
// index lookup) against two stat() calls; the path hash alone. The package
// and the loose file are both rewritten by one write() and read once before
// timing: the page cache keeps a file written in one call in larger pieces,
// which alone moved the dump's ratio by a third.
#include "BenchMain.h"
#include "QoFileAccess.h"
#include "QoFpCommon.h"
#include "QoPackFixture.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

// Replaces `path` by `bytes` written in one write() (a new file, renamed over
// the old one), then reads it back once so that it is cached.
bool WriteInOneCall(const std::string& path, const std::string& bytes)
{
    const std::string fresh = path + ".new";
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (::close(fd) != 0 || !written || std::rename(fresh.c_str(), path.c_str()) != 0)
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::string back(bytes.size(), '\0');
    const size_t got = std::fread(&back[0], 1, back.size(), file);
    std::fclose(file);
    return got == bytes.size() && back == bytes;
}

std::string ReadWhole(const std::string& path)
{
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    char chunk[1 << 16];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.append(chunk, got);
    std::fclose(file);
    return bytes;
}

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
    const std::string package = ReadWhole(res + "ui.pak");
    return !package.empty() && WriteInOneCall(res + "ui.pak", package) && WriteInOneCall(g_loose, big)
        && QoPackagesInit(res.c_str(), (dir / "patch/").c_str()) == QOR_OK;
}

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    // Throughput at least 0.9 of fread's is a time ratio of at most 1/0.9.
    program.ratios = { { "BM_QoFDump", "BM_Fread", 1.0 / 0.9 }, { "BM_QoFCheck", "BM_TwoStat", 1.1 } };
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
