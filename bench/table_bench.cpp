// Table lookups and loading against their plain counterparts and against
// SQLite, at 10,000, 100,000 and 1,000,000 records: GetRecord by number
// against std::lower_bound over the same keys and against a prepared SELECT
// on an INTEGER PRIMARY KEY of an in-memory database; OpenFromFile against a
// plain read of the same bytes and against SQLite copying the same rows from
// its database file into memory.
#include "BenchMain.h"
#include "KFDBFileImpl.h"
#include "QoFileAccess.h"
#include "QoTableFixture.h"
#include "TempDir.h"

#include <algorithm>
#include <android/log_capture.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if QO_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

constexpr uint32_t kSizes[] = { 10000, 100000, 1000000 };
constexpr uint32_t kLookups = 4096;

// One table size: the same rows as table bytes, a loose table file, sorted
// keys and (with SQLite) a database file.
struct Sized {
    std::vector<uint32_t> keys; // ascending, as the table holds them
    std::vector<uint32_t> lookups; // a fixed scattered sequence of present keys
    std::string bytes;
    std::string loosePath; // on disk, for the plain read
    std::string tablePath; // through the file access layer
    std::unique_ptr<KFDBFileImpl> file;
#if QO_BENCH_SQLITE
    std::string dbPath;
    sqlite3* memory = nullptr;
    sqlite3_stmt* select = nullptr;
#endif
};

std::map<uint32_t, Sized> g_sized;
std::vector<KFDB_FIELD> g_fields;
std::unique_ptr<TempDir> g_dir;
std::unique_ptr<TempDir> g_work; // the tool's scripts, its output and the database files

const char kEnvConfig[] = R"(
local f = GetFdbInfoFinder()
local s = KFDBInfoFinderImpl.FILE_STRUCT:new_local()
f:AddField(s, T_UINT, "id", true)
f:AddField(s, T_LPCSTR, "name")
f:AddField(s, T_DOUBLE, "weight")
f:AddStruct("FDB_BENCH", s)
f:AddFile("Bench", "Bench", "FDB_BENCH")
)";

std::string Name(uint32_t i)
{
    return "item" + std::to_string(i);
}

double Weight(uint32_t i)
{
    return i * 0.5;
}

#if QO_BENCH_SQLITE
// The same rows in a database file; false when SQLite fails.
bool BuildDatabase(Sized& sized, uint32_t records)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(sized.dbPath.c_str(), &db) == SQLITE_OK
        && sqlite3_exec(db, "CREATE TABLE bench(id INTEGER PRIMARY KEY, name TEXT, weight REAL); BEGIN;",
               nullptr, nullptr, nullptr)
            == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO bench VALUES(?, ?, ?)", -1, &insert, nullptr) == SQLITE_OK;
    for (uint32_t i = 0; ok && i < records; ++i) {
        const std::string name = Name(i);
        sqlite3_bind_int64(insert, 1, sized.keys[i]);
        sqlite3_bind_text(insert, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, Weight(i));
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The database file copied into a fresh in-memory database; null on failure.
sqlite3* LoadDatabase(const std::string& path)
{
    sqlite3* memory = nullptr;
    sqlite3* disk = nullptr;
    bool ok = sqlite3_open(":memory:", &memory) == SQLITE_OK
        && sqlite3_open_v2(path.c_str(), &disk, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_backup* copy = sqlite3_backup_init(memory, "main", disk, "main");
        ok = copy && sqlite3_backup_step(copy, -1) == SQLITE_DONE;
        ok = sqlite3_backup_finish(copy) == SQLITE_OK && ok;
    }
    sqlite3_close(disk);
    if (!ok) {
        sqlite3_close(memory);
        return nullptr;
    }
    return memory;
}
#endif

// The table of `records` rows made by the real table tool, written loose into
// the resource folder; false when anything fails.
bool BuildSized(const TempDir& work, const std::string& res, uint32_t records)
{
    Sized& sized = g_sized[records];
    std::string csv = "id,name,weight\n";
    for (uint32_t i = 0; i < records; ++i) {
        const uint32_t key = i * 3 + 1;
        sized.keys.push_back(key);
        csv += std::to_string(key) + "," + Name(i) + "," + std::to_string(Weight(i)) + "\n";
    }
    const std::string file = "Bench" + std::to_string(records) + ".sql";
    if (!BuildTable(csv, work / file, "Bench", work.Path()))
        return false;
    sized.bytes = ReadFileText(work / file);
    sized.loosePath = res + "db/" + file;
    sized.tablePath = "/db/" + file;
    if (sized.bytes.empty() || !WriteFiles(res, { { "db/" + file, sized.bytes } }))
        return false;
    sized.file = std::make_unique<KFDBFileImpl>(0, 0, g_fields, "FDB_BENCH");
    if (sized.file->OpenFromMemory(sized.bytes.data(), static_cast<unsigned>(sized.bytes.size())) != KFDB_OK)
        return false;
    uint32_t state = 12345;
    for (uint32_t i = 0; i < kLookups; ++i) {
        state = state * 1103515245u + 12345u;
        sized.lookups.push_back(sized.keys[(state >> 8) % records]);
    }
#if QO_BENCH_SQLITE
    sized.dbPath = work / ("Bench" + std::to_string(records) + ".db");
    if (!BuildDatabase(sized, records))
        return false;
    sized.memory = LoadDatabase(sized.dbPath);
    return sized.memory
        && sqlite3_prepare_v2(
               sized.memory, "SELECT id, name, weight FROM bench WHERE id = ?", -1, &sized.select, nullptr)
        == SQLITE_OK;
#else
    return true;
#endif
}

Sized* Find(benchmark::State& state)
{
    const auto found = g_sized.find(static_cast<uint32_t>(state.range(0)));
    if (found == g_sized.end()) {
        state.SkipWithError("no table of that size");
        return nullptr;
    }
    return &found->second;
}

void BM_GetRecord(benchmark::State& state)
{
    Sized* sized = Find(state);
    if (!sized)
        return;
    const KFDBFileImpl& file = *sized->file;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.GetRecord(sized->lookups[i]));
        i = (i + 1) % kLookups;
    }
}

void BM_LowerBound(benchmark::State& state)
{
    Sized* sized = Find(state);
    if (!sized)
        return;
    const std::vector<uint32_t>& keys = sized->keys;
    size_t i = 0;
    for (auto _ : state) {
        const uint32_t key = sized->lookups[i];
        const auto found = std::lower_bound(keys.begin(), keys.end(), key);
        benchmark::DoNotOptimize(found != keys.end() && *found == key ? &*found : nullptr);
        i = (i + 1) % kLookups;
    }
}

void BM_OpenFromFile(benchmark::State& state)
{
    Sized* sized = Find(state);
    if (!sized)
        return;
    KFDBFileImpl file(0, 0, g_fields, "FDB_BENCH");
    for (auto _ : state) {
        if (file.OpenFromFile(sized->tablePath.c_str()) != KFDB_OK) {
            state.SkipWithError("table did not open");
            return;
        }
        benchmark::DoNotOptimize(file.GetRecordsNum());
    }
}

void BM_PlainRead(benchmark::State& state)
{
    Sized* sized = Find(state);
    if (!sized)
        return;
    for (auto _ : state) {
        std::string bytes;
        if (FILE* in = std::fopen(sized->loosePath.c_str(), "rb")) {
            std::fseek(in, 0, SEEK_END);
            bytes.resize(static_cast<size_t>(std::ftell(in)));
            std::fseek(in, 0, SEEK_SET);
            bytes.resize(std::fread(&bytes[0], 1, bytes.size(), in));
            std::fclose(in);
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}

#if QO_BENCH_SQLITE
void BM_SqliteSelect(benchmark::State& state)
{
    Sized* sized = Find(state);
    if (!sized)
        return;
    sqlite3_stmt* select = sized->select;
    size_t i = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(select, 1, sized->lookups[i]);
        if (sqlite3_step(select) != SQLITE_ROW) {
            state.SkipWithError("row not found");
            return;
        }
        benchmark::DoNotOptimize(sqlite3_column_int64(select, 0));
        sqlite3_reset(select);
        i = (i + 1) % kLookups;
    }
}

void BM_SqliteLoad(benchmark::State& state)
{
    Sized* sized = Find(state);
    if (!sized)
        return;
    for (auto _ : state) {
        sqlite3* memory = LoadDatabase(sized->dbPath);
        if (!memory) {
            state.SkipWithError("database did not load");
            return;
        }
        sqlite3_close(memory);
    }
}
#endif

void Sizes(benchmark::internal::Benchmark* b)
{
    for (uint32_t records : kSizes)
        b->Arg(records);
}

BENCHMARK(BM_GetRecord)->Apply(Sizes);
BENCHMARK(BM_LowerBound)->Apply(Sizes);
BENCHMARK(BM_OpenFromFile)->Apply(Sizes);
BENCHMARK(BM_PlainRead)->Apply(Sizes);
#if QO_BENCH_SQLITE
BENCHMARK(BM_SqliteSelect)->Apply(Sizes);
BENCHMARK(BM_SqliteLoad)->Apply(Sizes);
#endif

void Silent(int, const char*, const char*, void*) { }

// The tables lie loose in the resource folder, routed through a mounted db package.
bool Prepare(const TempDir& dir)
{
    g_fields.resize(3);
    const std::pair<KFDB_FIELD_TYPE, const char*> columns[]
        = { { T_UINT, "id" }, { T_LPCSTR, "name" }, { T_DOUBLE, "weight" } };
    for (size_t i = 0; i < 3; ++i) {
        g_fields[i].eType = columns[i].first;
        g_fields[i].strName = columns[i].second;
    }
    g_work = std::make_unique<TempDir>();
    const TempDir& work = *g_work;
    TempDir tree;
    const std::string res = dir / "res/";
    if (!WriteFiles(work.Path(), { { "script/EnvConfig.lua", kEnvConfig }, { "script/GameConfig.lua", "" } }))
        return false;
    for (uint32_t records : kSizes) {
        if (!BuildSized(work, res, records))
            return false;
    }
    return WriteFiles(tree.Path(), { { "db/placeholder.txt", "x" } })
        && WriteFiles(res, { { "ini/data.ini", "db.pak\n" } }) && MakePackage(res + "db.pak", tree.Path())
        && QoPackagesInit(res.c_str(), (dir / "patch/").c_str()) == QOR_OK;
}

std::vector<QoBenchRatio> Ratios()
{
    std::vector<QoBenchRatio> ratios;
    for (uint32_t records : kSizes) {
        const std::string n = "/" + std::to_string(records);
        ratios.push_back({ "BM_GetRecord" + n, "BM_LowerBound" + n, 1.0 });
        ratios.push_back({ "BM_OpenFromFile" + n, "BM_PlainRead" + n, 1.3 });
#if QO_BENCH_SQLITE
        ratios.push_back({ "BM_GetRecord" + n, "BM_SqliteSelect" + n, 1.0 });
        ratios.push_back({ "BM_OpenFromFile" + n, "BM_SqliteLoad" + n, 1.0 });
#endif
    }
    return ratios;
}

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    program.ratios = Ratios();
    program.setUp = [] {
        AndroidLogSetCapture(&Silent, nullptr, true);
        g_dir = std::make_unique<TempDir>();
        if (Prepare(*g_dir))
            return true;
        std::fprintf(stderr, "table_bench: could not prepare the tables\n");
        return false;
    };
    program.tearDown = [] {
#if QO_BENCH_SQLITE
        for (auto& sized : g_sized) {
            sqlite3_finalize(sized.second.select);
            sqlite3_close(sized.second.memory);
        }
#endif
        g_sized.clear();
        QoPackagesClose(nullptr);
        g_dir.reset();
        g_work.reset();
        AndroidLogSetCapture(nullptr, nullptr, false);
    };
    return program;
}
