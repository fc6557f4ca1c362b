/*
 * Checks the memory tracker behind IQoMemery: which blocks it records, how it reports them as
 * leaks, and what happens when it is missing. The fixture creates a single instance for each test
 * and releases it afterwards, and Report returns the log lines of one leak report. Blocks enter
 * the table only when allocated with tracking on, but leave it on release whether tracking is on
 * or off. The line helpers rebuild the expected text, including source line numbers looked up at
 * run time.
 */
#include "IQoMemery.h"
#include "LogCapture.h"
#include "QoCheck.h"
#include "QoLog.h"
#include "SourceLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The block's address as the leak line writes it: on a 32-bit build the
// line's own "0x%x" of the address; on a 64-bit one all 64 bits, which "%x"
// would cut to the low 32.
std::string AddressText(const void* block)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    // The longest text is "0x", 16 digits and the terminator, 19 characters in all.
    char text[24];
    if (sizeof(address) == 4)
        std::snprintf(text, sizeof(text), "0x%x", static_cast<unsigned>(address));
    else
        std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(address));
    return text;
}

std::string LeakLine(const void* block, uint32_t size, uint32_t line, const std::string& file)
{
    return "Memery Leak: Normal block at " + AddressText(block) + ", " + std::to_string(size)
        + " bytes at line:" + std::to_string(line) + " in file " + file + ".";
}

std::string BeginLine(const std::string& module)
{
    return "-----------------Begin Module[" + module + "] Memery Check----------------";
}

std::string EndLine(const std::string& module)
{
    return "-----------------End Module[" + module + "] Memery Check----------------";
}

// The same condition can be asserted at several places in the source; occurrence picks which of
// them, counted from 1, supplies the line number.
std::string MemoryAssertLine(const std::string& condition, int occurrence)
{
    const int line = RuntimeSourceLine("QoBase/src/QoMemery.cpp", "QO_ASSERT(" + condition + ")", occurrence);
    return "*ASSERT(" + condition + ") in " + std::to_string(line) + " line of QoBase/src/QoMemery*";
}

// Each test gets a fresh tracker of its own; the program has no tracker main.
class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs with a
        // null tracker.
        ASSERT_TRUE(IQoMemery::CreateInstance("Unit"));
        m_memory = IQoMemery::GetInstance();
        ASSERT_NE(m_memory, nullptr);
    }
    void TearDown() override { IQoMemery::ReleaseInstance(); }

    // A new capture for each call keeps one report's lines apart from whatever was logged before.
    Lines Report()
    {
        LogCapture log;
        m_memory->ReportLeaks();
        return log.Lines();
    }

    // Not owned, and dangling once a test releases the instance; a test that goes on using the
    // tracker has to fetch the pointer again.
    IQoMemery* m_memory = nullptr;
};

} // namespace

TEST_F(MemoryTest, ReportNamesTheLiveBlocksBetweenBeginAndEnd)
{
    m_memory->EnableDumpMemeryLeak(true);
    void* first = m_memory->AllocBytes(10, "a", 7);
    void* second = m_memory->AllocBytes(20, "b", 9);
    m_memory->DeallocBytes(first);
    const Lines expected { BeginLine("Unit"), LeakLine(second, 20, 9, "b"), EndLine("Unit") };
    EXPECT_EQ(Report(), expected);
    EXPECT_EQ(Report(), expected); // reporting keeps the entries
    m_memory->DeallocBytes(second);
    // With no live block left, even the begin and end lines are omitted.
    EXPECT_TRUE(Report().empty());
}

// The address field is the whole address in lower-case hex without leading
// zeros, at most two digits per byte of a pointer: 8 on the device's 32-bit
// build, up to 16 on a 64-bit one.
TEST_F(MemoryTest, LeakLineCarriesTheWholeAddress)
{
    m_memory->EnableDumpMemeryLeak(true);
    void* block = m_memory->AllocBytes(4, "w", 1);
    const Lines report = Report();
    ASSERT_EQ(report.size(), 3u);
    const std::string prefix = "Memery Leak: Normal block at 0x";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    ASSERT_EQ(report[1].rfind(prefix, 0), 0u) << report[1];
    const std::string digits = report[1].substr(prefix.size(), report[1].find(',') - prefix.size());
    EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << digits;
    EXPECT_NE(digits[0], '0') << digits;
    EXPECT_LE(digits.size(), 2 * sizeof(void*)) << digits;
    // Reading the digits back must give the pointer itself; an address cut to 32 bits would fail
    // here on a 64-bit build whenever its upper half is not zero.
    EXPECT_EQ(std::strtoull(digits.c_str(), nullptr, 16), reinterpret_cast<uintptr_t>(block)) << digits;
    m_memory->DeallocBytes(block);
}

TEST_F(MemoryTest, LeakLinesFollowAscendingAddresses)
{
    m_memory->EnableDumpMemeryLeak(true);
    struct Block {
        void* address;
        uint32_t size;
        uint32_t line;
        std::string file;
    };
    std::vector<Block> blocks;
    // The null file name must appear in the report as an empty name.
    const char* files[] = { "x/one", nullptr, "two", "x/three", "four", "five", "six" };
    for (uint32_t i = 0; i < 7; ++i) {
        // Multiplying by 5 modulo 7 visits 0, 5, 3, 1, 6, 4, 2, so the sizes are 8, 208, 128, 48,
        // 248, 168 and 88. Different sizes in mixed order make it less likely that the allocator
        // hands out ascending addresses by itself.
        const uint32_t size = 8 + 40 * ((i * 5) % 7);
        blocks.push_back(
            { m_memory->AllocBytes(size, files[i], 100 + i), size, 100 + i, files[i] ? files[i] : "" });
    }
    // Compared as integers, because < on pointers to unrelated blocks has no specified result.
    std::sort(blocks.begin(), blocks.end(), [](const Block& l, const Block& r) {
        return reinterpret_cast<uintptr_t>(l.address) < reinterpret_cast<uintptr_t>(r.address);
    });
    Lines expected { BeginLine("Unit") };
    for (const Block& block : blocks)
        expected.push_back(LeakLine(block.address, block.size, block.line, block.file));
    expected.push_back(EndLine("Unit"));
    EXPECT_EQ(Report(), expected);
    for (const Block& block : blocks)
        m_memory->DeallocBytes(block.address);
}

TEST_F(MemoryTest, NothingIsReportedWithoutTrackedLiveBlocks)
{
    void* untracked = m_memory->AllocBytes(16, "off", 1);
    EXPECT_TRUE(Report().empty()); // tracking off
    m_memory->EnableDumpMemeryLeak(true);
    EXPECT_TRUE(Report().empty()); // the block from before is not recorded

    void* tracked = m_memory->AllocBytes(16, "on", 2);
    m_memory->EnableDumpMemeryLeak(false);
    EXPECT_TRUE(Report().empty()); // tracking off again writes nothing
    m_memory->EnableDumpMemeryLeak(true);
    // The begin line, one block and the end line: the entry outlasted the time with tracking off,
    // and the untracked block is still absent.
    EXPECT_EQ(Report().size(), 3u);

    m_memory->DeallocBytes(tracked);
    EXPECT_TRUE(Report().empty());
    // The table has no entry for this block, so the tracker could not free it at its destruction;
    // the test has to.
    m_memory->DeallocBytes(untracked);
}

TEST_F(MemoryTest, ReleasingWithoutAnEntryIsQuiet)
{
    void* early = m_memory->AllocBytes(32, "early", 3);
    m_memory->EnableDumpMemeryLeak(true);
    void* kept = m_memory->AllocBytes(8, "kept", 4);
    LogCapture log;
    // Tracking is on now, but this block was allocated before, so the release finds no entry. It
    // must neither log anything nor disturb the entry of the kept block.
    m_memory->DeallocBytes(early);
    m_memory->DeallocBytes(nullptr);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(Report(), (Lines { BeginLine("Unit"), LeakLine(kept, 8, 4, "kept"), EndLine("Unit") }));
    m_memory->DeallocBytes(kept);
}

TEST_F(MemoryTest, BlockRecordedEarlierLeavesTheTableWhenFreedWithTrackingOff)
{
    m_memory->EnableDumpMemeryLeak(true);
    void* block = m_memory->AllocBytes(24, "t", 5);
    m_memory->EnableDumpMemeryLeak(false);
    // The entry must go even with tracking off; otherwise the table would keep the address of a
    // freed block and report it as a leak.
    m_memory->DeallocBytes(block);
    m_memory->EnableDumpMemeryLeak(true);
    EXPECT_TRUE(Report().empty());
    // TearDown's release must not free the block a second time.
}

TEST_F(MemoryTest, OversizedRequestIsLoggedAndServed)
{
    struct Case {
        bool tracking;
        Lines lines;
    };
    // Exactly 10000000 bytes pass silently and one byte more is logged, yet still served. With
    // tracking on, the request meets a second assertion with the same text, so two lines are
    // expected, in source order.
    const Case cases[] = {
        { false, { MemoryAssertLine("false", 1) } },
        { true, { MemoryAssertLine("false", 1), MemoryAssertLine("false", 2) } },
    };
    // If both lookups found the same source line, the two expected lines would be equal and the
    // tracking case would prove less.
    ASSERT_NE(cases[1].lines[0], cases[1].lines[1]);
    for (const Case& c : cases) {
        m_memory->EnableDumpMemeryLeak(c.tracking);
        LogCapture log;
        void* justBelow = m_memory->AllocBytes(10000000, "big", 1);
        EXPECT_TRUE(log.Lines().empty());
        void* above = m_memory->AllocBytes(10000001, "big", 2);
        EXPECT_NE(above, nullptr);
        EXPECT_EQ(log.Lines(), c.lines) << "tracking " << c.tracking;
        m_memory->DeallocBytes(justBelow);
        m_memory->DeallocBytes(above);
    }
}

TEST_F(MemoryTest, NullModuleNameIsEmpty)
{
    // The module name is given at creation, so the fixture's "Unit" tracker has to make way for a
    // new one.
    IQoMemery::ReleaseInstance();
    ASSERT_TRUE(IQoMemery::CreateInstance(nullptr));
    m_memory = IQoMemery::GetInstance();
    m_memory->EnableDumpMemeryLeak(true);
    void* block = m_memory->AllocBytes(1, "f", 1);
    EXPECT_EQ(Report(), (Lines { BeginLine(""), LeakLine(block, 1, 1, "f"), EndLine("") }));
    m_memory->DeallocBytes(block);
}

TEST_F(MemoryTest, DestructionFreesRecordedBlocks)
{
    m_memory->EnableDumpMemeryLeak(true);
    for (uint32_t i = 1; i <= 5; ++i)
        m_memory->AllocBytes(100 * i, "leaked", i);
    // Five blocks plus the begin and end lines.
    EXPECT_EQ(Report().size(), 7u);
    // Never released by the test: the tracker's destruction frees them, which
    // the leak checker of the sanitizer build verifies.
    IQoMemery::ReleaseInstance();
    ASSERT_TRUE(IQoMemery::CreateInstance("Unit")); // for TearDown
}

TEST_F(MemoryTest, MissingTracker)
{
    IQoMemery::ReleaseInstance();
    IQoMemery::ReleaseInstance(); // none: nothing
    LogCapture log;
    // Looking for a missing tracker gives null and logs the failed assertion.
    EXPECT_EQ(IQoMemery::GetInstance(), nullptr);
    const Lines expected { MemoryAssertLine("s_lpQoMemery", 1) };
    EXPECT_EQ(log.Lines(), expected);
    log.Clear();
    // The next call produces the same assertion line, which the log would drop as a recent repeat
    // if it still remembered the first.
    QoLogResetRing();
    // QO_NEW meets the same missing tracker and must give null instead of constructing an object.
    EXPECT_EQ(QO_NEW(int32_t, 1), nullptr);
    EXPECT_EQ(log.Lines(), expected);
    ASSERT_TRUE(IQoMemery::CreateInstance("Unit"));
}

// Leak reports must name the code that asked for a raw block, not the helper.
TEST_F(MemoryTest, RawBlocksRecordTheCallersFileAndLine)
{
    m_memory->EnableDumpMemeryLeak(true);
    // The allocation must stay on the very next line, or the expected number no longer fits.
    const uint32_t line = __LINE__ + 1;
    void* block = QO_ALLOC_BYTES(24);
    ASSERT_NE(block, nullptr);
    const Lines expected { BeginLine("Unit"), LeakLine(block, 24, line, QO_SOURCE_PATH), EndLine("Unit") };
    EXPECT_EQ(Report(), expected);
    QoFreeBytes(block);
    EXPECT_TRUE(Report().empty());

    IQoMemery::ReleaseInstance();
    LogCapture log;
    EXPECT_EQ(QO_ALLOC_BYTES(8), nullptr);
    QoFreeBytes(nullptr); // does not look for the tracker
    EXPECT_EQ(log.Lines(), Lines { MemoryAssertLine("s_lpQoMemery", 1) });
    ASSERT_TRUE(IQoMemery::CreateInstance("Unit"));
}

TEST_F(MemoryTest, ConcurrentAllocAndFreeKeepTheTableExact)
{
    m_memory->EnableDumpMemeryLeak(true);
    constexpr int kThreads = 4;
    constexpr int kRounds = 4000;
    std::mutex keptMutex; // guards kept
    // Ordered by address like the report, so both can be walked side by side below.
    std::set<uintptr_t> kept;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<void*> mine;
            for (int i = 0; i < kRounds; ++i) {
                void* block = m_memory->AllocBytes(1 + (i % 97), "worker", static_cast<uint32_t>(t));
                // Rounds 0, 400 and so on up to 3600 keep their block, ten per thread. That leaves
                // 40 live blocks and a report of 42 lines.
                if (i % 400 == 0)
                    mine.push_back(block);
                else
                    m_memory->DeallocBytes(block);
            }
            // Taken once, after the rounds, so that the threads compete for the tracker and not
            // for this mutex.
            std::lock_guard<std::mutex> hold(keptMutex);
            for (void* block : mine)
                kept.insert(reinterpret_cast<uintptr_t>(block));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const Lines report = Report();
    // Fatal on a mismatch, because the loop below indexes the report by the number of kept blocks.
    ASSERT_EQ(report.size(), kept.size() + 2);
    size_t index = 1;
    for (const uintptr_t address : kept) {
        // Index 0 is the begin line. Only the address is compared, as the sizes of kept blocks
        // were not noted.
        const std::string& line = report[index++];
        const std::string prefix
            = "Memery Leak: Normal block at " + AddressText(reinterpret_cast<void*>(address)) + ", ";
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    }
    for (const uintptr_t address : kept)
        m_memory->DeallocBytes(reinterpret_cast<void*>(address));
    EXPECT_TRUE(Report().empty());
}
