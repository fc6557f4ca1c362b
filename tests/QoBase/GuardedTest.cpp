/*
 * Checks a wrapper that gives access to its value only through a function passed to With, which
 * runs while the value is locked. One test covers what With returns, the other runs writers and
 * readers together and looks for half-made updates and lost counts.
 */
#include "TQoGuarded.h"

#include <cstdint>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// Two fields that every update changes together: a reader that sees them
// differ has seen half an update.
struct Progress {
    uint64_t received = 0;
    uint64_t written = 0;
    // Counts the updates per writer. A map also changes its structure on insertion, so unguarded
    // access would do more than lose a count.
    std::map<int, uint64_t> perThread;
};

} // namespace

TEST(Guarded, WithAnswersACopyEvenOfAReference)
{
    TQoGuarded<std::string> text(std::string("abc"));
    // The function returns a reference into the guarded value. With must turn it into a copy, or
    // the caller could change the value after the lock is released.
    auto copy = text.With([](std::string& value) -> std::string& { return value; });
    static_assert(std::is_same<decltype(copy), std::string>::value, "With answers by value");
    copy += "d";
    EXPECT_EQ(text.With([](const std::string& value) { return value; }), "abc");
    text.With([](std::string& value) { value += "!"; });
    const TQoGuarded<std::string>& view = text;
    // "abc!" has four characters: the earlier += "d" touched the copy alone.
    EXPECT_EQ(view.With([](const std::string& value) { return value.size(); }), 4u);
}

// Writers update several fields from several threads while readers check that
// they never see a half-made update; the final values are exact.
TEST(Guarded, UpdatesFromSeveralThreadsAreExact)
{
    constexpr int kWriters = 4;
    constexpr int kReaders = 2;
    constexpr uint64_t kSteps = 20000;
    constexpr uint64_t kReads = 20000;
    TQoGuarded<Progress> progress;
    std::promise<void> go;
    // Holds the threads back until set_value, so that they overlap instead of finishing one after
    // another.
    std::shared_future<void> start = go.get_future().share();
    std::vector<uint64_t> torn(kReaders, 0);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            start.wait();
            for (uint64_t i = 0; i < kSteps; ++i) {
                progress.With([&](Progress& p) {
                    const uint64_t bytes = static_cast<uint64_t>(w) + 1;
                    p.received += bytes;
                    p.written += bytes;
                    p.perThread[w] += 1;
                });
            }
        });
    }
    const TQoGuarded<Progress>& view = progress;
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&, r] {
            start.wait();
            for (uint64_t i = 0; i < kReads; ++i) {
                // Both fields are read within one With call; two separate calls could see
                // different updates and report a false tear. Each reader counts in its own
                // element, so torn needs no lock and is read after the joins.
                if (!view.With([](const Progress& p) { return p.received == p.written; }))
                    ++torn[r];
            }
        });
    }
    go.set_value();
    for (std::thread& thread : threads)
        thread.join();

    for (int r = 0; r < kReaders; ++r)
        EXPECT_EQ(torn[r], 0u) << "reader " << r;
    // 1 + 2 + 3 + 4 bytes per step of the four writers.
    const uint64_t expected = kSteps * (kWriters * (kWriters + 1) / 2);
    // For four writers the sum is 20000 * (4 * 5 / 2) = 200000, and a single lost update would
    // make it smaller.
    progress.With([&](const Progress& p) {
        EXPECT_EQ(p.received, expected);
        EXPECT_EQ(p.written, expected);
        ASSERT_EQ(p.perThread.size(), static_cast<size_t>(kWriters));
        for (const auto& entry : p.perThread)
            EXPECT_EQ(entry.second, kSteps) << "writer " << entry.first;
    });
}
