// Several threads reading different files of one package at the same time,
// through handles and whole-file loads: each must get its own file's bytes.
#include "FileAccessFixture.h"
#include "QoFileAccess.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 40;

std::string FileBytes(int index)
{
    std::string bytes(20000 + index * 777, '\0');
    uint32_t state = 0x9E3779B9u * static_cast<uint32_t>(index + 1);
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string PathOf(int index)
{
    return "ui/file" + std::to_string(index) + ".bin";
}

// Reads the file in uneven chunks through one handle, seeking back and forth.
bool ReadThroughHandle(int index, const std::string& expected)
{
    void* handle = nullptr;
    if (QoFOpen(PathOf(index).c_str(), handle) != QOR_OK)
        return false;
    std::string got(expected.size(), '\0');
    size_t done = 0;
    bool ok = true;
    for (unsigned chunk = 1 + index; ok && done < got.size(); chunk = chunk * 3 % 4093 + 1) {
        const size_t take = std::min<size_t>(chunk, got.size() - done);
        ok = QoFRead(&got[done], 1, static_cast<unsigned>(take), handle) == static_cast<int>(take);
        done += take;
        // A step back and forward again must not disturb the other threads' reads.
        ok = ok && QoFSeek(handle, -static_cast<long>(take), QOSEEK_CUR) == 1
            && QoFSeek(handle, static_cast<long>(done), QOSEEK_SET) == 1;
    }
    QoFClose(handle);
    return ok && got == expected;
}

bool ReadWhole(int index, const std::string& expected)
{
    void* buffer = nullptr;
    unsigned size = 0;
    if (QoFDump(PathOf(index).c_str(), buffer, size) != QOR_OK)
        return false;
    const bool same = std::string(static_cast<const char*>(buffer), size) == expected;
    QoFUndump(buffer);
    return same && QoFReadAll(PathOf(index).c_str()) == expected;
}

TEST_F(FileAccessTest, EightThreadsReadTheirOwnFiles)
{
    PackBuilder builder;
    std::vector<std::string> files;
    for (int n = 0; n < kThreads; ++n) {
        files.push_back(FileBytes(n));
        builder.Add(PathOf(n), files.back());
    }
    Mount({ { "ui.pak", builder } });

    std::atomic<int> waiting { kThreads };
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n) {
        threads.emplace_back([&, n] {
            // All threads start reading together.
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                failures[n] += !ReadThroughHandle(n, files[n]);
                failures[n] += !ReadWhole(n, files[n]);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int n = 0; n < kThreads; ++n)
        EXPECT_EQ(failures[n], 0) << "thread " << n;
}

} // namespace
