// The engine's whole-file read against the file access layer's own: a 1 MiB
// packaged PNG texture read by FileUtils::getFileData (no delegate, so through
// QoFOpen/QoFRead) against QoFDump of the same path in the same mounted
// package. The gap is what the engine's layer costs a texture load.
#include "BenchMain.h"
#include "PngWriter.h"
#include "QoFileAccess.h"
#include "QoPackFixture.h"
#include "TempDir.h"
#include "engine/FileUtils.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kTexturePath[] = "ui/textures/big_atlas.png";
size_t g_size = 0;
std::unique_ptr<TempDir> g_dir;

void BM_EngineGetFileData(benchmark::State& state)
{
    engine::FileUtils* files = engine::FileUtils::getInstance();
    for (auto _ : state) {
        const engine::FileData data = files->getFileData(kTexturePath);
        if (!data || data.size != g_size) {
            state.SkipWithError("getFileData failed");
            break;
        }
        benchmark::DoNotOptimize(data.bytes.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_size));
}
BENCHMARK(BM_EngineGetFileData);

void BM_QoFDumpTexture(benchmark::State& state)
{
    for (auto _ : state) {
        void* buffer = nullptr;
        unsigned size = 0;
        if (QoFDump(kTexturePath, buffer, size) != QOR_OK || size != g_size) {
            state.SkipWithError("QoFDump failed");
            break;
        }
        benchmark::DoNotOptimize(buffer);
        QoFUndump(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_size));
}
BENCHMARK(BM_QoFDumpTexture);

// A 512x512 RGBA PNG of noise: it does not compress, so the file is about
// 1 MiB, as a large atlas page is.
bool WriteTexture(std::string& png)
{
    const uint32_t side = 512;
    std::vector<unsigned char> rgba(side * side * 4);
    uint32_t state = 2463534242u;
    for (unsigned char& byte : rgba) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<unsigned char>(state);
    }
    std::vector<unsigned char> bytes;
    std::string error;
    if (!qotool::WriteRgbaPng(side, side, rgba.data(), bytes, error)) {
        std::fprintf(stderr, "engine_file_bench: %s\n", error.c_str());
        return false;
    }
    png.assign(bytes.begin(), bytes.end());
    return true;
}

bool Prepare(const TempDir& dir)
{
    const std::string root = dir / "root/";
    const std::string res = dir / "res/";
    std::string png;
    if (!WriteTexture(png) || !WriteFiles(root, { { kTexturePath, png }, { "ui/other.txt", "x" } }))
        return false;
    g_size = png.size();
    std::filesystem::create_directories(res + "ini");
    std::filesystem::create_directories(dir / "patch");
    if (!MakePackage(res + "ui.pak", root, { "ui" }) || !WriteFileText(res + "ini/data.ini", "ui.pak\n"))
        return false;
    engine::FileUtils::getInstance()->setDelegate(nullptr);
    return QoPackagesInit(res.c_str(), (dir / "patch/").c_str()) == QOR_OK;
}

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    program.ratios = { { "BM_EngineGetFileData", "BM_QoFDumpTexture", 1.1 } };
    program.setUp = [] {
        g_dir = std::make_unique<TempDir>();
        if (Prepare(*g_dir))
            return true;
        std::fprintf(stderr, "engine_file_bench: could not prepare the package\n");
        return false;
    };
    program.tearDown = [] {
        QoPackagesClose(nullptr);
        g_dir.reset();
    };
    return program;
}
