// WriteLog of distinct messages (formatted, ringed, appended to the daily file)
// against a plain fopen/fprintf/fclose of the same line.
#include "BenchMain.h"
#include "QoLog.h"

#include <android/log_capture.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <thread>
#include <vector>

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

// The same messages from 4 threads at once; the time is the wall time over
// all messages, so it compares per message with BM_WriteLog.
void BM_WriteLogFourThreads(benchmark::State& state)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 256;
    int round = 0;
    for (auto _ : state) {
        ++round;
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([round, t] {
                for (int n = 0; n < kEach; ++n)
                    WriteLog(kMessage, (round * kThreads + t) * kEach + n, t);
            });
        for (std::thread& thread : threads)
            thread.join();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / (kThreads * kEach));
    }
}
// A fixed count: the manual time is per message, so it would take a very
// long time to add up to the minimum run time.
BENCHMARK(BM_WriteLogFourThreads)->UseManualTime()->Iterations(40);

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
    // Messages from 4 threads are written one at a time under the log's lock,
    // so they cannot be cheaper than one thread's; the pair flags a slide.
    program.ratios = { { "BM_WriteLog", "BM_PlainFile", 1.3 },
        { "BM_WriteLogFourThreads/iterations:40/manual_time", "BM_WriteLog", 2.5 } };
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
