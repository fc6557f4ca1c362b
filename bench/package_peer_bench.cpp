// The file access layer against PhysicsFS, the archive library a studio
// would pick instead, on the same 2,000 files: one package made by qopack
// against one stored zip (zip -0), each mounted first. Existence
// is QoFCheck of a packaged path inside the package (QOFT_PACK) against
// PHYSFS_exists; a whole-file read is QoFDump, which also probes the patch
// and resource folders for a loose file first, against PHYSFS_openRead,
// PHYSFS_fileLength, PHYSFS_readBytes and PHYSFS_close into a malloc block.
// The scaling pairs repeat existence at 1,000, 10,000 and (with
// QO_BENCH_PEER_ENTRIES=100000) 100,000 entries of 16 bytes, one package and
// one zip per size, and time a mount of that size:
// QoPackagesOpen and QoPackagesClose against PHYSFS_mount and PHYSFS_unmount,
// each of a copy of the archive that nothing else has mounted.
#include "BenchMain.h"
#include "ProgramRun.h"
#include "QoFileAccess.h"
#include "QoFpCommon.h"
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
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr size_t kFiles = 2000;
// 1,000, 10,000 and up to QO_BENCH_PEER_ENTRIES (10,000 by default, so the
// smoke run stays short; at most 100,000, whose PhysicsFS mount takes seconds).
std::vector<size_t> g_entryCounts;

std::vector<std::string> g_paths;
// Per entry count: its packaged paths, and the copies the mount pairs mount.
std::map<size_t, std::vector<std::string>> g_entryPaths;
std::map<size_t, std::string> g_mountPackage;
std::map<size_t, std::string> g_mountZip;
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

// The walk of the scaling pairs, over the paths of one entry count.
const std::vector<std::string>* EntryPaths(benchmark::State& state)
{
    const auto found = g_entryPaths.find(static_cast<size_t>(state.range(0)));
    if (found != g_entryPaths.end())
        return &found->second;
    state.SkipWithError("no archive of that size");
    return nullptr;
}

const std::string& NextEntry(const std::vector<std::string>& paths, size_t& n)
{
    n = (n + 6007) % paths.size();
    return paths[n];
}

void BM_QoFCheckEntries(benchmark::State& state)
{
    const std::vector<std::string>* paths = EntryPaths(state);
    if (!paths)
        return;
    size_t n = 0;
    for (auto _ : state) {
        if (QoFCheck(NextEntry(*paths, n).c_str(), QOFT_PACK) != 1) {
            state.SkipWithError("QoFCheck missed a packaged file");
            break;
        }
    }
}

void BM_PhysfsExistsEntries(benchmark::State& state)
{
    const std::vector<std::string>* paths = EntryPaths(state);
    if (!paths)
        return;
    size_t n = 0;
    for (auto _ : state) {
        if (PHYSFS_exists(NextEntry(*paths, n).c_str()) == 0) {
            state.SkipWithError("PHYSFS_exists missed a zipped file");
            break;
        }
    }
}

void BM_QoPackageMount(benchmark::State& state)
{
    const auto found = g_mountPackage.find(static_cast<size_t>(state.range(0)));
    if (found == g_mountPackage.end()) {
        state.SkipWithError("no package of that size");
        return;
    }
    const char* name = found->second.c_str();
    for (auto _ : state) {
        if (QoPackagesOpen(name) != QOR_OK) {
            state.SkipWithError("QoPackagesOpen failed");
            break;
        }
        QoPackagesClose(name);
    }
}

void BM_PhysfsMount(benchmark::State& state)
{
    const auto found = g_mountZip.find(static_cast<size_t>(state.range(0)));
    if (found == g_mountZip.end()) {
        state.SkipWithError("no zip of that size");
        return;
    }
    const char* zip = found->second.c_str();
    for (auto _ : state) {
        if (PHYSFS_mount(zip, nullptr, 1) == 0) {
            state.SkipWithError("PHYSFS_mount failed");
            break;
        }
        PHYSFS_unmount(zip);
    }
}

// False (and says why) when QO_BENCH_PEER_ENTRIES is not 1000, 10000 or 100000.
bool ReadEntryCounts()
{
    const char* largest = std::getenv("QO_BENCH_PEER_ENTRIES");
    const long most = largest ? std::strtol(largest, nullptr, 10) : 10000;
    if (most != 1000 && most != 10000 && most != 100000) {
        std::fprintf(stderr, "QO_BENCH_PEER_ENTRIES must be 1000, 10000 or 100000\n");
        return false;
    }
    for (size_t count = 1000; count <= static_cast<size_t>(most); count *= 10)
        g_entryCounts.push_back(count);
    return true;
}

void RegisterScaling()
{
    const std::pair<const char*, void (*)(benchmark::State&)> scaling[] = {
        { "BM_QoFCheckEntries", BM_QoFCheckEntries },
        { "BM_PhysfsExistsEntries", BM_PhysfsExistsEntries },
        { "BM_QoPackageMount", BM_QoPackageMount },
        { "BM_PhysfsMount", BM_PhysfsMount },
    };
    for (const auto& one : scaling) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(one.first, one.second);
        for (size_t count : g_entryCounts)
            b->Arg(static_cast<int64_t>(count));
    }
}

// `count` entries of 16 bytes in folders of 100, below the folder "e<count>",
// packed once for the resource folder and zipped once; each archive also gets
// a copy under another name for the mount pairs.
bool PrepareEntries(const TempDir& dir, size_t count)
{
    const std::string top = "e" + std::to_string(count);
    const std::string root = dir / (top + "-root");
    std::map<std::string, std::string> files;
    std::vector<std::string>& paths = g_entryPaths[count];
    std::unordered_set<uint32_t> ids;
    for (size_t n = 0, name = 0; n < count; ++n) {
        // qopack refuses two paths of one id; at 100,000 entries a clash is
        // likely, so a clashing name is passed over as a game's would be renamed.
        char path[64];
        do
            std::snprintf(path, sizeof(path), "%s/d_%04zu/entry_%06zu.bin", top.c_str(), n / 100, name++);
        while (!ids.insert(CQoFpCommon::FileNameToId(path)).second);
        char bytes[24];
        std::snprintf(bytes, sizeof(bytes), "%016zu", n);
        paths.push_back(path);
        files.emplace(path, std::string(bytes, 16));
    }
    const std::string res = dir / "res/";
    const std::string zip = dir / (top + ".zip");
    const std::string mountZip = dir / ("m" + top + ".zip");
    const std::string mountPackage = "m" + top + ".pak";
    if (!WriteFiles(root, files) || !MakePackage(res + top + ".pak", root, { top }))
        return false;
    const ProgramRun zipped = RunProgramIn(root, "zip", { "-0", "-r", "-q", "-X", zip, top });
    if (zipped.status != 0) {
        std::fprintf(stderr, "package_peer_bench: zip -0 failed (%d): %s", zipped.status, zipped.err.c_str());
        return false;
    }
    std::error_code failed;
    std::filesystem::copy_file(res + top + ".pak", res + mountPackage, failed);
    if (!failed)
        std::filesystem::copy_file(zip, mountZip, failed);
    if (failed)
        return false;
    g_mountPackage[count] = mountPackage;
    g_mountZip[count] = mountZip;
    std::filesystem::remove_all(root, failed);
    return true;
}

bool Prepare(const TempDir& dir)
{
    const std::string root = dir / "root";
    const std::string res = dir / "res/";
    const std::string zip = dir / "ui.zip";
    if (!WriteFiles(root, MakeFiles()))
        return false;
    std::filesystem::create_directories(res + "ini");
    std::filesystem::create_directories(dir / "patch");
    if (!MakePackage(res + "ui.pak", root, { "ui" }))
        return false;
    std::string list = "ui.pak\n";
    for (size_t count : g_entryCounts) {
        if (!PrepareEntries(dir, count))
            return false;
        list += "e" + std::to_string(count) + ".pak\n";
    }
    if (!WriteFileText(res + "ini/data.ini", list))
        return false;
    const ProgramRun zipped = RunProgramIn(root, "zip", { "-0", "-r", "-q", "-X", zip, "ui" });
    if (zipped.status != 0) {
        std::fprintf(stderr, "package_peer_bench: zip -0 failed (%d): %s", zipped.status, zipped.err.c_str());
        return false;
    }
    if (QoPackagesInit(res.c_str(), (dir / "patch/").c_str()) != QOR_OK)
        return false;
    g_physfsUp = PHYSFS_init(nullptr) != 0;
    bool mounted = g_physfsUp && PHYSFS_mount(zip.c_str(), nullptr, 1) != 0;
    for (size_t count : g_entryCounts)
        mounted = mounted
            && PHYSFS_mount((dir / ("e" + std::to_string(count) + ".zip")).c_str(), nullptr, 1) != 0;
    if (!mounted) {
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
    const bool counted = ReadEntryCounts();
    for (size_t count : g_entryCounts) {
        const std::string n = "/" + std::to_string(count);
        program.ratios.push_back({ "BM_QoPackageMount" + n, "BM_PhysfsMount" + n, 1.0 });
        program.ratios.push_back({ "BM_QoFCheckEntries" + n, "BM_PhysfsExistsEntries" + n, 1.0 });
    }
    program.setUp = [counted] {
        if (!counted)
            return false;
        RegisterScaling();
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
