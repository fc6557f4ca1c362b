#include "QoLock.h"
#include "TQoHandoffQueue.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Record {
    int producer = -1;
    int seq = -1;
};

using RecordQueue = TQoHandoffQueue<Record>;

std::vector<Record> Drain(RecordQueue& queue)
{
    std::vector<Record> out;
    Record record;
    while (queue.TryTake(record))
        out.push_back(record);
    return out;
}

// Per producer, the sequence numbers it pushed, in the order they were taken.
std::vector<std::vector<int>> ByProducer(const std::vector<Record>& records, int producers)
{
    std::vector<std::vector<int>> seqs(producers);
    for (const Record& record : records) {
        EXPECT_GE(record.producer, 0);
        EXPECT_LT(record.producer, producers);
        if (record.producer >= 0 && record.producer < producers)
            seqs[record.producer].push_back(record.seq);
    }
    return seqs;
}

void ExpectWholeAndInOrder(const std::vector<int>& seqs, int count, int producer)
{
    SCOPED_TRACE("producer " + std::to_string(producer));
    ASSERT_EQ(seqs.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(seqs[i], i);
}

// Lives while its entry owns it; counts the live ones.
struct Owned {
    explicit Owned(std::atomic<int>& live)
        : live(live)
    {
        ++live;
    }
    ~Owned() { --live; }
    std::atomic<int>& live;
};

// An entry that asks the queue for its size when it is destroyed owning
// something: under the queue's own lock that call would never return.
struct AsksTheQueue {
    AsksTheQueue() = default;
    AsksTheQueue(TQoHandoffQueue<AsksTheQueue>* queue, std::vector<size_t>* seen)
        : queue(queue)
        , seen(seen)
    {
    }
    AsksTheQueue(AsksTheQueue&& other) noexcept { *this = std::move(other); }
    AsksTheQueue& operator=(AsksTheQueue&& other) noexcept
    {
        Release();
        queue = other.queue;
        seen = other.seen;
        other.queue = nullptr;
        other.seen = nullptr;
        return *this;
    }
    ~AsksTheQueue() { Release(); }
    void Release()
    {
        if (queue)
            seen->push_back(queue->Size());
        queue = nullptr;
    }
    TQoHandoffQueue<AsksTheQueue>* queue = nullptr;
    std::vector<size_t>* seen = nullptr;
};

} // namespace

TEST(HandoffQueue, TakesOldestFirstAndAnswersFalseWhenEmpty)
{
    RecordQueue queue;
    Record out { 7, 7 };
    EXPECT_FALSE(queue.TryTake(out));
    EXPECT_EQ(out.producer, 7);
    for (int i = 0; i < 3; ++i)
        queue.Push({ 0, i });
    EXPECT_EQ(queue.Size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(queue.TryTake(out));
        EXPECT_EQ(out.seq, i);
    }
    out = { 9, 9 };
    EXPECT_FALSE(queue.TryTake(out));
    EXPECT_EQ(out.seq, 9);
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(HandoffQueue, DiscardIfKeepsTheOthersInOrder)
{
    struct Case {
        const char* name;
        std::vector<int> pushed; // producer ids, in push order
        int discardId;
        std::vector<int> keptSeqs; // push positions that remain, in order
    };
    const Case cases[] = {
        { "none match", { 1, 2, 3 }, 9, { 0, 1, 2 } },
        { "all match", { 4, 4, 4 }, 4, {} },
        { "interleaved", { 1, 2, 1, 3, 1, 2 }, 1, { 1, 3, 5 } },
        { "first and last", { 5, 6, 7, 5 }, 5, { 1, 2 } },
        { "empty queue", {}, 1, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordQueue queue;
        for (size_t i = 0; i < c.pushed.size(); ++i)
            queue.Push({ c.pushed[i], static_cast<int>(i) });
        const size_t discarded = queue.DiscardIf([&](const Record& r) { return r.producer == c.discardId; });
        EXPECT_EQ(discarded, c.pushed.size() - c.keptSeqs.size());
        std::vector<int> kept;
        for (const Record& r : Drain(queue))
            kept.push_back(r.seq);
        EXPECT_EQ(kept, c.keptSeqs);
    }
}

TEST(HandoffQueue, DiscardAllEmptiesAndCountsThenAcceptsMore)
{
    RecordQueue queue;
    EXPECT_EQ(queue.DiscardAll(), 0u);
    for (int i = 0; i < 5; ++i)
        queue.Push({ 0, i });
    EXPECT_EQ(queue.DiscardAll(), 5u);
    EXPECT_EQ(queue.Size(), 0u);
    queue.Push({ 1, 42 });
    const std::vector<Record> left = Drain(queue);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].seq, 42);
}

TEST(HandoffQueue, OwnsItsEntriesUntilTakenOrDiscarded)
{
    std::atomic<int> live { 0 };
    {
        TQoHandoffQueue<std::unique_ptr<Owned>> queue;
        for (int i = 0; i < 6; ++i)
            queue.Push(std::make_unique<Owned>(live));
        EXPECT_EQ(live, 6);
        std::unique_ptr<Owned> taken;
        ASSERT_TRUE(queue.TryTake(taken));
        EXPECT_EQ(live, 6);
        taken.reset();
        EXPECT_EQ(live, 5);
        // Of the five left, the 2nd and 4th go; the 1st is then the oldest.
        std::vector<const Owned*> visited;
        EXPECT_EQ(queue.DiscardIf([&](const std::unique_ptr<Owned>& entry) {
            visited.push_back(entry.get());
            return visited.size() % 2 == 0;
        }),
            2u);
        EXPECT_EQ(live, 3);
        ASSERT_EQ(visited.size(), 5u);
        ASSERT_TRUE(queue.TryTake(taken));
        EXPECT_EQ(taken.get(), visited[0]);
        ASSERT_TRUE(queue.TryTake(taken));
        EXPECT_EQ(taken.get(), visited[2]);
        EXPECT_EQ(live, 2);
        EXPECT_EQ(queue.DiscardAll(), 1u);
        EXPECT_EQ(live, 1);
        queue.Push(std::make_unique<Owned>(live));
        queue.Push(std::make_unique<Owned>(live));
    }
    // The queue's destruction frees what it still held; `taken` went too.
    EXPECT_EQ(live, 0);
}

// Entries are destroyed after the queue's lock is released, so a destructor may
// take locks of its own (the tracked allocator's) without nesting them inside
// the queue's. Here the destructors call back into the queue itself.
TEST(HandoffQueue, EntriesAreDestroyedOutsideTheQueueLock)
{
    TQoHandoffQueue<AsksTheQueue> queue;
    std::vector<size_t> seen;
    for (int i = 0; i < 4; ++i)
        queue.Push(AsksTheQueue(&queue, &seen));
    EXPECT_TRUE(seen.empty());

    int index = 0;
    EXPECT_EQ(queue.DiscardIf([&](const AsksTheQueue&) { return index++ == 1; }), 1u);
    EXPECT_EQ(seen, std::vector<size_t> { 3 });

    // Taking replaces what `out` held: that old entry ends outside the lock too.
    AsksTheQueue out(&queue, &seen);
    ASSERT_TRUE(queue.TryTake(out));
    EXPECT_EQ(seen, (std::vector<size_t> { 3, 2 }));

    EXPECT_EQ(queue.DiscardAll(), 2u);
    EXPECT_EQ(seen, (std::vector<size_t> { 3, 2, 0, 0 }));
}

// Several producers push while the game thread takes: every record arrives
// exactly once, and each producer's records in the order it pushed them.
TEST(HandoffQueue, SeveralProducersArriveWholeAndInOrder)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 20000;
    RecordQueue queue;
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    std::atomic<int> finished { 0 };
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            start.wait();
            for (int i = 0; i < kPerProducer; ++i)
                queue.Push({ p, i });
            ++finished;
        });
    }
    go.set_value();
    std::vector<Record> taken;
    Record record;
    while (finished.load() < kProducers) {
        if (queue.TryTake(record))
            taken.push_back(record);
        else
            std::this_thread::yield();
    }
    for (std::thread& producer : producers)
        producer.join();
    for (const Record& rest : Drain(queue))
        taken.push_back(rest);

    ASSERT_EQ(taken.size(), static_cast<size_t>(kProducers * kPerProducer));
    const std::vector<std::vector<int>> seqs = ByProducer(taken, kProducers);
    for (int p = 0; p < kProducers; ++p)
        ExpectWholeAndInOrder(seqs[p], kPerProducer, p);
}

// The network's pattern: its thread pushes with the socket-table lock held, and
// the game thread discards one socket's records under that same lock. Half the
// producers push without the outer lock, so discards also meet pushes that do
// not wait for it. Every record of the discarded producer is discarded exactly
// once; the others all remain, in order.
TEST(HandoffQueue, DiscardIfWhileProducersPush)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 3000;
    constexpr int kDiscarded = 1;
    // A fixed number of rounds rather than "until the producers finish": a
    // loop that retakes the outer lock at once can starve the producers that
    // wait for it.
    constexpr int kRounds = 100;
    RecordQueue queue;
    CQoLock tableLock; // stands for the socket table: taken before the queue's lock
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            start.wait();
            for (int i = 0; i < kPerProducer; ++i) {
                if (p % 2 == 0) {
                    queue.Push({ p, i });
                } else {
                    CQoLockGuard table(tableLock);
                    queue.Push({ p, i });
                }
            }
        });
    }
    const auto ofDiscarded = [](const Record& r) { return r.producer == kDiscarded; };
    go.set_value();
    size_t discarded = 0;
    for (int round = 0; round < kRounds; ++round) {
        {
            CQoLockGuard table(tableLock);
            discarded += queue.DiscardIf(ofDiscarded);
        }
        std::this_thread::yield();
    }
    for (std::thread& producer : producers)
        producer.join();
    discarded += queue.DiscardIf(ofDiscarded);

    EXPECT_EQ(discarded, static_cast<size_t>(kPerProducer));
    const std::vector<Record> left = Drain(queue);
    ASSERT_EQ(left.size(), static_cast<size_t>((kProducers - 1) * kPerProducer));
    const std::vector<std::vector<int>> seqs = ByProducer(left, kProducers);
    for (int p = 0; p < kProducers; ++p) {
        if (p == kDiscarded)
            EXPECT_TRUE(seqs[p].empty());
        else
            ExpectWholeAndInOrder(seqs[p], kPerProducer, p);
    }
}
