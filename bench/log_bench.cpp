// WriteLog of distinct messages (formatted, ringed, appended to the daily file)
// against a plain fopen/fprintf/fclose of the same line.
#include "BenchMain.h"
#include "QoLog.h"

#include <android/log_capture.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdlib.h>
#include <string>

namespace {

std::string g_folder;

// Distinct messages, so the repeat filter drops nothing.
constexpr const char* kMessage = "QoNet: socket %d sent %d bytes to the game server";

void BM_WriteLog(benchmark::State& state)
{
    int counter = 0;
    for (auto _ : state) {
        ++counter;
        benchmark::DoNotOptimize(WriteLog(kMessage, counter, counter * 3));
    }
}
BENCHMARK(BM_WriteLog);

void BM_PlainFile(benchmark::State& state)
{
    int counter = 0;
    char message[1024];
    char fileName[1024];
    for (auto _ : state) {
        ++counter;
        std::snprintf(message, sizeof(message), kMessage, counter, counter * 3);
        const time_t now = time(nullptr);
        struct tm local = {};
        localtime_r(&now, &local);
        std::snprintf(fileName, sizeof(fileName), "%s/plain_%d_%d_%d.log", g_folder.c_str(),
            local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        FILE* file = std::fopen(fileName, "a+");
        if (file) {
            std::fprintf(file, "%s -- %d-%d-%d %d:%d:%d\n", message, local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
            std::fclose(file);
        }
    }
}
BENCHMARK(BM_PlainFile);

void Silent(int, const char*, const char*, void*) { }

} // namespace

QoBenchProgram QoDescribeBenchProgram()
{
    QoBenchProgram program;
    program.ratios = { { "BM_WriteLog", "BM_PlainFile", 1.3 } };
    program.setUp = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qobench-XXXXXX").string();
        if (!mkdtemp(&pattern[0]))
            return false;
        g_folder = pattern;
        LogInit(g_folder.c_str());
        // Both sides do the same file work; the platform log's stderr copy is off.
        AndroidLogSetCapture(&Silent, nullptr, true);
        return true;
    };
    program.tearDown = [] {
        AndroidLogSetCapture(nullptr, nullptr, false);
        LogInit("");
        if (g_folder.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    };
    return program;
}
