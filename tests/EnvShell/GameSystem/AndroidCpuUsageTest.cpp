// The CPU and memory sampler on process files of the test's making.
#include "GameSystem/AndroidCpuUsage.h"

#include "TempDir.h"

#include <android/log.h>
#include <android/log_capture.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct timeval g_now = {};

void TestClock(struct timeval* pNow)
{
    *pNow = g_now;
}

struct PlatformLine {
    int nPriority;
    std::string strTag;
    std::string strText;
};

void CollectPlatformLine(int prio, const char* tag, const char* text, void* context)
{
    static_cast<std::vector<PlatformLine>*>(context)->push_back({ prio, tag, text });
}

std::string MemInfo(unsigned long totalKb, unsigned long freeKb)
{
    return "MemTotal:       " + std::to_string(totalKb) + " kB\nMemFree:        " + std::to_string(freeKb)
        + " kB\nMemAvailable:   999999 kB\n";
}

// A stat line with the user and system ticks (fields 14, 15) and the resident
// pages (field 24) set; the other fields look like the kernel's.
std::string Stat(unsigned long user, unsigned long system, unsigned long rssPages)
{
    return "4242 (relay_tests) R 1 4242 4242 0 -1 4194304 900 0 0 0 " + std::to_string(user) + " "
        + std::to_string(system) + " 3 4 20 0 1 0 12345 10485760 " + std::to_string(rssPages)
        + " 18446744073709551615 1 1 0 0 0 0 0 0 0\n";
}

class AndroidCpuUsageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sampler = AndroidCpuUsage::GetInstance();
        ASSERT_NE(nullptr, m_sampler);
        m_sampler->SetProcPaths(m_dir / "meminfo", m_dir / "stat");
        m_sampler->SetWallClock(&TestClock);
        m_sampler->ResetSamples();
        g_now = { 1000, 0 };
    }
    void TearDown() override
    {
        AndroidLogSetCapture(nullptr, nullptr, false);
        m_sampler->SetProcPaths("", "");
        m_sampler->SetWallClock(nullptr);
        m_sampler->ResetSamples();
    }

    TempDir m_dir;
    AndroidCpuUsage* m_sampler = nullptr;
};

TEST_F(AndroidCpuUsageTest, CpuUseIsTicksOfTenMillisecondsOverTheElapsedTime)
{
    ASSERT_TRUE(WriteFileText(m_dir / "stat", Stat(100, 50, 10)));
    EXPECT_EQ(0.0f, m_sampler->GetUsedCpu());

    // 20 ticks (200 ms of CPU time) in 500 ms.
    ASSERT_TRUE(WriteFileText(m_dir / "stat", Stat(112, 58, 10)));
    g_now = { 1000, 500000 };
    EXPECT_FLOAT_EQ(40.0f, m_sampler->GetUsedCpu());

    // 75 ticks in the 750 ms up to 1001.25 s.
    ASSERT_TRUE(WriteFileText(m_dir / "stat", Stat(187, 58, 10)));
    g_now = { 1001, 250000 };
    EXPECT_FLOAT_EQ(100.0f, m_sampler->GetUsedCpu());
}

// The tick sums pass 2^32 between the samples: still 20 ticks, on both widths.
TEST_F(AndroidCpuUsageTest, TickSumsBeyondThirtyTwoBitsStillGiveTheDifference)
{
    ASSERT_TRUE(WriteFileText(m_dir / "stat", Stat(4294967000ul, 290, 10)));
    m_sampler->GetUsedCpu();
    ASSERT_TRUE(WriteFileText(m_dir / "stat", Stat(4294967010ul, 300, 10)));
    g_now = { 1000, 500000 };
    EXPECT_FLOAT_EQ(40.0f, m_sampler->GetUsedCpu());
}

TEST_F(AndroidCpuUsageTest, ASampleWithinTheSameMillisecondCountsAsOneMillisecond)
{
    ASSERT_TRUE(WriteFileText(m_dir / "stat", Stat(0, 0, 1)));
    m_sampler->GetUsedCpu();
    ASSERT_TRUE(WriteFileText(m_dir / "stat", Stat(1, 0, 1)));
    g_now = { 1000, 400 };
    EXPECT_FLOAT_EQ(1000.0f, m_sampler->GetUsedCpu());
}

TEST_F(AndroidCpuUsageTest, ResidentMemoryIsTheLastSamplesPagesInKilobytes)
{
    const unsigned long long pageKb = static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) / 1024;
    // 4 GiB of 4 KiB pages and more: pages times bytes passes 32 bits, the
    // kilobytes do not.
    for (const unsigned long pages : { 300ul, 1048576ul, 3000000ul }) {
        SCOPED_TRACE(pages);
        ASSERT_TRUE(WriteFileText(m_dir / "stat", Stat(1, 1, pages)));
        m_sampler->GetUsedCpu();
        EXPECT_EQ(pages * pageKb, m_sampler->GetMemoryRss());
    }
}

TEST_F(AndroidCpuUsageTest, TotalMemoryIsReadOnceFreeMemoryOnEveryCall)
{
    ASSERT_TRUE(WriteFileText(m_dir / "meminfo", MemInfo(921600, 307200)));
    EXPECT_EQ(921600ul, m_sampler->GetTotalMemory());
    EXPECT_EQ(307200ul, m_sampler->GetAvailMemory());
    ASSERT_TRUE(WriteFileText(m_dir / "meminfo", MemInfo(2097152, 102400)));
    EXPECT_EQ(921600ul, m_sampler->GetTotalMemory());
    EXPECT_EQ(102400ul, m_sampler->GetAvailMemory());
}

TEST_F(AndroidCpuUsageTest, AMissingFileWritesTheErrorLineAndKeepsThePreviousValues)
{
    ASSERT_TRUE(WriteFileText(m_dir / "meminfo", MemInfo(921600, 307200)));
    ASSERT_TRUE(WriteFileText(m_dir / "stat", Stat(10, 10, 300)));
    m_sampler->GetAvailMemory();
    m_sampler->GetUsedCpu();
    const unsigned long rss = m_sampler->GetMemoryRss();

    std::vector<PlatformLine> lines;
    AndroidLogSetCapture(&CollectPlatformLine, &lines, true);
    m_sampler->SetProcPaths(m_dir / "gone-meminfo", m_dir / "gone-stat");
    EXPECT_EQ(307200ul, m_sampler->GetAvailMemory());
    g_now = { 1001, 0 };
    EXPECT_EQ(0.0f, m_sampler->GetUsedCpu());
    EXPECT_EQ(rss, m_sampler->GetMemoryRss());
    ASSERT_EQ(2u, lines.size());
    for (const PlatformLine& line : lines) {
        EXPECT_EQ(ANDROID_LOG_ERROR, line.nPriority);
        EXPECT_EQ("ANDROIDSYSINFO", line.strTag);
        EXPECT_EQ("AndroidCpuUsage Error: process not found!\n", line.strText);
    }
}

TEST_F(AndroidCpuUsageTest, TheRealProcessFilesGiveASample)
{
    m_sampler->SetProcPaths("", "");
    m_sampler->SetWallClock(nullptr);
    std::vector<PlatformLine> lines;
    AndroidLogSetCapture(&CollectPlatformLine, &lines, true);
    EXPECT_GT(m_sampler->GetTotalMemory(), 0ul);
    EXPECT_GT(m_sampler->GetAvailMemory(), 0ul);
    EXPECT_EQ(0.0f, m_sampler->GetUsedCpu());
    EXPECT_TRUE(lines.empty());
    // qemu-user writes its own /proc/self/stat for the guest, with 0 in every
    // field but a few (the resident set among the zeros).
    if (std::getenv("QO_EMULATOR") && m_sampler->GetMemoryRss() == 0)
        GTEST_SKIP() << "the emulator's process file carries no resident set";
    EXPECT_GT(m_sampler->GetMemoryRss(), 0ul);
}

} // namespace
