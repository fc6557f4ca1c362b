// The file access layer against PhysicsFS, the archive library a studio
// would pick instead, on the same 2,000 files: one package made by qopack
// against one stored zip (zip -0), each the only archive mounted. Existence
// is QoFCheck of a packaged path inside the package (QOFT_PACK) against
// PHYSFS_exists; a whole-file read is QoFDump, which also probes the patch
// and resource folders for a loose file first, against PHYSFS_openRead,
// PHYSFS_fileLength, PHYSFS_readBytes and PHYSFS_close into a malloc block.
#include "BenchMain.h"
#include "ProgramRun.h"
#include "QoFileAccess.h"
#include "QoPackFixture.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <physfs.h>
#include <string>
#include <vector>

namespace {

constexpr size_t kFiles = 2000;

std::vector<std::string> g_paths;
std::unique_ptr<TempDir> g_dir;
bool g_physfsUp = false;

// Paths and sizes of a game's resources: 40 folders of 50 files, 256 bytes
// to 16 KiB.
std::map<std::string, std::string> MakeFiles()
{
    std::map<std::string, std::string> files;
    uint32_t seed = 12345;
    for (size_t n = 0; n < kFiles; ++n) {
        seed = seed * 1664525u + 1013904223u;
        char path[64];
        std::snprintf(path, sizeof(path), "ui/set_%02zu/sprite_%04zu.png", n / 50, n);
        std::string bytes(256 + (seed >> 8) % (16u << 10), '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i + n) * 2654435761u >> 13);
        g_paths.push_back(path);
        files.emplace(path, std::move(bytes));
    }
    return files;
}

// A fixed walk through the paths, so neither side reads them in index order.
const std::string& NextPath(size_t& n)
{
    n = (n + 617) % g_paths.size();
    return g_paths[n];
}

void BM_QoFCheck(benchmark::State& state)
{
    size_t n = 0;
    for (auto _ : state) {
        if (QoFCheck(NextPath(n).c_str(), QOFT_PACK) != 1) {
            state.SkipWithError("QoFCheck missed a packaged file");
            break;
        }
    }
}
BENCHMARK(BM_QoFCheck);

void BM_PhysfsExists(benchmark::State& state)
{
    size_t n = 0;
    for (auto _ : state) {
        if (PHYSFS_exists(NextPath(n).c_str()) == 0) {
            state.SkipWithError("PHYSFS_exists missed a zipped file");
            break;
        }
    }
}
BENCHMARK(BM_PhysfsExists);

void BM_QoFDump(benchmark::State& state)
{
    size_t n = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        void* buffer = nullptr;
        unsigned size = 0;
        if (QoFDump(NextPath(n).c_str(), buffer, size) != QOR_OK) {
            state.SkipWithError("QoFDump failed");
            break;
        }
        benchmark::DoNotOptimize(buffer);
        QoFUndump(buffer);
        bytes += size;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_QoFDump);

void BM_PhysfsRead(benchmark::State& state)
{
    size_t n = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        PHYSFS_File* file = PHYSFS_openRead(NextPath(n).c_str());
        if (!file) {
            state.SkipWithError("PHYSFS_openRead failed");
            break;
        }
        const PHYSFS_sint64 length = PHYSFS_fileLength(file);
        void* buffer = length >= 0 ? std::malloc(static_cast<size_t>(length) + 1) : nullptr;
        const PHYSFS_sint64 got
            = buffer ? PHYSFS_readBytes(file, buffer, static_cast<PHYSFS_uint64>(length)) : -1;
        PHYSFS_close(file);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
        if (got != length) {
            state.SkipWithError("PHYSFS_readBytes came short");
            break;
        }
        bytes += got;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PhysfsRead);

bool Prepare(const TempDir& dir)
{
    const std::string root = dir / "root";
    const std::string res = dir / "res/";
    const std::string zip = dir / "ui.zip";
    if (!WriteFiles(root, MakeFiles()))
        return false;
    std::filesystem::create_directories(res + "ini");
    std::filesystem::create_directories(dir / "patch");
    if (!MakePackage(res + "ui.pak", root, { "ui" }) || !WriteFileText(res + "ini/data.ini", "ui.pak\n"))
        return false;
    const ProgramRun zipped = RunProgramIn(root, "zip", { "-0", "-r", "-q", "-X", zip, "ui" });
    if (zipped.status != 0) {
        std::fprintf(stderr, "package_peer_bench: zip -0 failed (%d): %s", zipped.status, zipped.err.c_str());
        return false;
    }
    if (QoPackagesInit(res.c_str(), (dir / "patch/").c_str()) != QOR_OK)
        return false;
    g_physfsUp = PHYSFS_init(nullptr) != 0;
    if (!g_physfsUp || PHYSFS_mount(zip.c_str(), nullptr, 1) == 0) {
        std::fprintf(
            stderr, "package_peer_bench: PhysicsFS: %s\n", PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
        return false;
    }
    return true;
}

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    program.ratios = { { "BM_QoFCheck", "BM_PhysfsExists", 1.0 }, { "BM_QoFDump", "BM_PhysfsRead", 1.0 } };
    program.setUp = [] {
        g_dir = std::make_unique<TempDir>();
        if (Prepare(*g_dir))
            return true;
        std::fprintf(stderr, "package_peer_bench: could not prepare the archives\n");
        return false;
    };
    program.tearDown = [] {
        QoPackagesClose(nullptr);
        if (g_physfsUp)
            PHYSFS_deinit();
        g_physfsUp = false;
        g_dir.reset();
    };
    return program;
}
