#include "QoTime.h"

#include <cstdint>
#include <future>
#include <gtest/gtest.h>
#include <string>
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
// anything else, while the source is swapped under them. Every side does a
// fixed amount of work: each reader takes one reading while the replacement is
// known to be set, a fixed number during the swaps, and one once the real clock
// is known to be back.
TEST(TimeGetTime, SourceSwapIsSafeFromOtherThreads)
{
    constexpr int kReaders = 4;
    constexpr uint32_t kReads = 20000;
    constexpr uint32_t kSwaps = 2000;
    struct Tally {
        uint32_t first = 0;
        uint32_t last = 0;
        uint32_t other = 0; // neither the replacement nor a real reading
    };
    std::vector<Tally> tallies(kReaders);
    std::promise<void> fakeSet;
    std::promise<void> realBack;
    const std::shared_future<void> fakeIsSet = fakeSet.get_future().share();
    const std::shared_future<void> realIsBack = realBack.get_future().share();
    std::vector<std::promise<void>> firstTaken(kReaders);
    std::vector<std::future<void>> firstIsTaken;
    for (std::promise<void>& taken : firstTaken)
        firstIsTaken.push_back(taken.get_future());
    std::vector<std::thread> readers;
    QoSetTimeSource(&FakeClock);
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            Tally& tally = tallies[r];
            fakeIsSet.wait();
            tally.first = TimeGetTime();
            firstTaken[r].set_value();
            for (uint32_t i = 0; i < kReads; ++i) {
                // The real clock counts from the library's load: far below kFake.
                const uint32_t now = TimeGetTime();
                if (now > kFake)
                    ++tally.other;
            }
            realIsBack.wait();
            tally.last = TimeGetTime();
        });
    }
    fakeSet.set_value();
    for (std::future<void>& taken : firstIsTaken)
        taken.wait();
    for (uint32_t i = 0; i < kSwaps; ++i) {
        QoSetTimeSource(nullptr);
        QoSetTimeSource(&FakeClock);
    }
    QoSetTimeSource(nullptr);
    realBack.set_value();
    for (std::thread& reader : readers)
        reader.join();

    for (int r = 0; r < kReaders; ++r) {
        SCOPED_TRACE("reader " + std::to_string(r));
        EXPECT_EQ(tallies[r].first, kFake);
        EXPECT_LT(tallies[r].last, kFake);
        EXPECT_EQ(tallies[r].other, 0u);
    }
}
