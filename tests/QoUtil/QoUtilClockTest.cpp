#include "QoUtil.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kFake = 0xDEADBEEFu;

uint32_t FakeClock()
{
    return kFake;
}

} // namespace

// Readers on other threads see either the real clock or the replacement, never
// anything torn, while the source is swapped under them.
TEST(TimeGetTime, SourceSwapIsSafeFromOtherThreads)
{
    std::atomic<bool> stop { false };
    std::atomic<int> fakeSeen { 0 };
    std::atomic<int> odd { 0 };
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const uint32_t now = TimeGetTime();
                if (now == kFake)
                    fakeSeen.fetch_add(1);
                else if (now > kFake)
                    odd.fetch_add(1);
            }
        });
    }
    for (int round = 0; round < 2000 || fakeSeen.load() == 0; ++round) {
        QoSetTimeSource(&FakeClock);
        std::this_thread::yield();
        QoSetTimeSource(nullptr);
    }
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    QoSetTimeSource(nullptr);
    EXPECT_GT(fakeSeen.load(), 0);
    EXPECT_EQ(odd.load(), 0);
}
