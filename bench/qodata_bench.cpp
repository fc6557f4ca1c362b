// QoData's binary form against JSON through cJSON: one round trip (encode,
// then decode into a new tree that is then released) of the same 200-entry
// table of ints, floats, strings and booleans on either side.
#include "BenchMain.h"
#include "GameNet/QoDataHelper.h"

#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 200;

QoData g_data;
cJSON* g_json = nullptr;

std::string Key(int i)
{
    char text[16];
    std::snprintf(text, sizeof(text), "key%03d", i);
    return text;
}

// Entry i of the table, on both sides: a small int, a float, a string, a
// boolean or a large int, in turn.
bool BuildTables()
{
    g_data = QoDataHelper::MakeMap();
    g_json = cJSON_CreateObject();
    if (g_data.Empty() || !g_json)
        return false;
    for (int i = 0; i < kEntries; ++i) {
        const std::string key = Key(i);
        char text[16];
        std::snprintf(text, sizeof(text), "value%03d", i);
        bool added = false;
        switch (i % 5) {
        case 0:
            added = g_data.AddChild(key, QoData(i * 37))
                && cJSON_AddNumberToObject(g_json, key.c_str(), i * 37);
            break;
        case 1:
            added = g_data.AddChild(key, QoData(i * 0.25f + 0.5f))
                && cJSON_AddNumberToObject(g_json, key.c_str(), i * 0.25 + 0.5);
            break;
        case 2:
            added = g_data.AddChild(key, QoData(text)) && cJSON_AddStringToObject(g_json, key.c_str(), text);
            break;
        case 3:
            added = g_data.AddChild(key, QoData(i % 2 == 0))
                && cJSON_AddBoolToObject(g_json, key.c_str(), i % 2 == 0);
            break;
        default:
            added = g_data.AddChild(key, QoData(100000 + i))
                && cJSON_AddNumberToObject(g_json, key.c_str(), 100000 + i);
            break;
        }
        if (!added)
            return false;
    }
    return true;
}

void BM_QoDataRoundTrip(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<char> bytes;
        QoData::Serialize(g_data, bytes);
        QoData read;
        if (!QoData::Deserialize(read, bytes) || read.Size() != kEntries) {
            state.SkipWithError("the table did not read back");
            return;
        }
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_QoDataRoundTrip)->Repetitions(5);

void BM_CJsonRoundTrip(benchmark::State& state)
{
    for (auto _ : state) {
        char* text = cJSON_PrintUnformatted(g_json);
        cJSON* read = text ? cJSON_Parse(text) : nullptr;
        const bool whole = read && cJSON_GetArraySize(read) == kEntries;
        cJSON_Delete(read);
        std::free(text);
        if (!whole) {
            state.SkipWithError("the table did not read back");
            return;
        }
    }
}
BENCHMARK(BM_CJsonRoundTrip)->Repetitions(5);

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    program.ratios = { { "BM_QoDataRoundTrip/repeats:5", "BM_CJsonRoundTrip/repeats:5", 1.0 } };
    program.setUp = [] {
        if (BuildTables())
            return true;
        std::fprintf(stderr, "qodata_bench: could not build the tables\n");
        return false;
    };
    program.tearDown = [] {
        g_data = QoData();
        cJSON_Delete(g_json);
        g_json = nullptr;
    };
    return program;
}
