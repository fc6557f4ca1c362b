// Table lookups and loading against their plain counterparts: GetRecord by
// number on a 100,000-record table against std::lower_bound over the same keys,
// and OpenFromFile of that table against a plain read of the same bytes.
#include "BenchMain.h"
#include "KFDBFileImpl.h"
#include "QoFileAccess.h"
#include "QoTableFixture.h"
#include "TempDir.h"

#include <algorithm>
#include <android/log_capture.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRecords = 100000;
constexpr uint32_t kLookups = 4096;

std::vector<uint32_t> g_keys; // ascending, as the table holds them
std::vector<uint32_t> g_lookups; // a fixed scattered sequence of present keys
std::string g_bytes;
std::string g_loosePath;
std::vector<KFDB_FIELD> g_fields;
std::unique_ptr<TempDir> g_dir;

const char kEnvConfig[] = R"(
local f = GetFdbInfoFinder()
local s = KFDBInfoFinderImpl.FILE_STRUCT:new_local()
f:AddField(s, T_UINT, "id", true)
f:AddField(s, T_LPCSTR, "name")
f:AddField(s, T_DOUBLE, "weight")
f:AddStruct("FDB_BENCH", s)
f:AddFile("Bench", "Bench", "FDB_BENCH")
)";

// The table made by the real table tool; false when it fails.
bool BuildBenchTable(const TempDir& work)
{
    std::string csv = "id,name,weight\n";
    for (uint32_t i = 0; i < kRecords; ++i) {
        const uint32_t key = i * 3 + 1;
        g_keys.push_back(key);
        csv += std::to_string(key) + ",item" + std::to_string(i) + "," + std::to_string(i * 0.5) + "\n";
    }
    if (!WriteFiles(work.Path(), { { "script/EnvConfig.lua", kEnvConfig }, { "script/GameConfig.lua", "" } })
        || !BuildTable(csv, work / "Bench.sql", "Bench", work.Path()))
        return false;
    g_bytes = ReadFileText(work / "Bench.sql");
    g_fields.resize(3);
    const std::pair<KFDB_FIELD_TYPE, const char*> columns[]
        = { { T_UINT, "id" }, { T_LPCSTR, "name" }, { T_DOUBLE, "weight" } };
    for (size_t i = 0; i < 3; ++i) {
        g_fields[i].eType = columns[i].first;
        g_fields[i].strName = columns[i].second;
    }
    uint32_t state = 12345;
    for (uint32_t i = 0; i < kLookups; ++i) {
        state = state * 1103515245u + 12345u;
        g_lookups.push_back(g_keys[(state >> 8) % kRecords]);
    }
    return !g_bytes.empty();
}

void BM_GetRecord(benchmark::State& state)
{
    KFDBFileImpl file(0, 0, g_fields, "FDB_BENCH");
    if (file.OpenFromMemory(g_bytes.data(), static_cast<unsigned>(g_bytes.size())) != KFDB_OK) {
        state.SkipWithError("table did not open");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.GetRecord(g_lookups[i]));
        i = (i + 1) % kLookups;
    }
}
BENCHMARK(BM_GetRecord);

void BM_LowerBound(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        const auto found = std::lower_bound(g_keys.begin(), g_keys.end(), g_lookups[i]);
        benchmark::DoNotOptimize(found != g_keys.end() && *found == g_lookups[i] ? &*found : nullptr);
        i = (i + 1) % kLookups;
    }
}
BENCHMARK(BM_LowerBound);

void BM_OpenFromFile(benchmark::State& state)
{
    KFDBFileImpl file(0, 0, g_fields, "FDB_BENCH");
    for (auto _ : state) {
        if (file.OpenFromFile("/db/Bench.sql") != KFDB_OK) {
            state.SkipWithError("table did not open");
            return;
        }
        benchmark::DoNotOptimize(file.GetRecordsNum());
    }
}
BENCHMARK(BM_OpenFromFile);

void BM_PlainRead(benchmark::State& state)
{
    for (auto _ : state) {
        std::string bytes;
        if (FILE* in = std::fopen(g_loosePath.c_str(), "rb")) {
            std::fseek(in, 0, SEEK_END);
            bytes.resize(static_cast<size_t>(std::ftell(in)));
            std::fseek(in, 0, SEEK_SET);
            bytes.resize(std::fread(&bytes[0], 1, bytes.size(), in));
            std::fclose(in);
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_PlainRead);

void Silent(int, const char*, const char*, void*) { }

// The table lies loose in the resource folder, routed through a mounted db package.
bool Prepare(const TempDir& dir)
{
    TempDir work;
    TempDir tree;
    const std::string res = dir / "res/";
    g_loosePath = res + "db/Bench.sql";
    return BuildBenchTable(work) && WriteFiles(tree.Path(), { { "db/placeholder.txt", "x" } })
        && WriteFiles(res, { { "ini/data.ini", "db.pak\n" }, { "db/Bench.sql", g_bytes } })
        && MakePackage(res + "db.pak", tree.Path())
        && QoPackagesInit(res.c_str(), (dir / "patch/").c_str()) == QOR_OK;
}

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    program.ratios = { { "BM_GetRecord", "BM_LowerBound", 1.5 }, { "BM_OpenFromFile", "BM_PlainRead", 2.0 } };
    program.setUp = [] {
        AndroidLogSetCapture(&Silent, nullptr, true);
        g_dir = std::make_unique<TempDir>();
        if (Prepare(*g_dir))
            return true;
        std::fprintf(stderr, "table_bench: could not prepare the table\n");
        return false;
    };
    program.tearDown = [] {
        QoPackagesClose(nullptr);
        g_dir.reset();
        AndroidLogSetCapture(nullptr, nullptr, false);
    };
    return program;
}
