/*
 * Tests the CQoUtil singleton, its static time splitting and the TimeGetTime clock. The fixture
 * creates the singleton before a test and releases it afterwards. Memory figures travel in a
 * circle: GetCurrentMem or PrintCurrentMem fires event 0, the registered RefreshMemory stores
 * g_handler.next through SetCurrentMem, and the caller then reads the refreshed record. Zone, log,
 * resolver and time source are replaced by test helpers, so that results do not depend on the
 * machine.
 */
#include "QoUtil.h"

#include "LeakScope.h"
#include "LogCapture.h"
#include "QoCheck.h"
#include "QoTime.h"
#include "SourceLine.h"
#include "TEvent.h"
#include "TestResolver.h"
#include "ZoneScope.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <sys/time.h>
#include <typeinfo>
#include <vector>

namespace {

// What the memory handler does when fired.
struct MemoryHandlerState {
    // SetUp resets these fields. A test sets "answer" and "next" before the handler fires and
    // reads "calls" and "plainRecord" afterwards.
    int calls = 0;
    bool plainRecord = true;
    int answer = 1;
    CQoUtil::MEM_INFO next;
};
// Global because RefreshMemory is a plain function and has no object to keep its state in.
MemoryHandlerState g_handler;

// Stands in for the host callback: answers with the host's figures.
int32_t RefreshMemory(QoEvtArgs& args)
{
    ++g_handler.calls;
    // The old value is part of the condition, so one wrong record keeps the flag false for the
    // rest of the test.
    g_handler.plainRecord
        = g_handler.plainRecord && typeid(args) == typeid(QoEvtArgs) && args.GetEvtType() == 0;
    CQoUtil::GetSingleton()->SetCurrentMem(g_handler.next);
    // The answer decides whether PrintCurrentMem prints: 0 keeps it silent, 1 lets it write its
    // line.
    return g_handler.answer;
}

class CQoUtilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this reset, counts and figures from an earlier test would carry over.
        g_handler = MemoryHandlerState();
        ASSERT_TRUE(CQoUtil::CreateSingleton());
        m_util = CQoUtil::GetSingleton();
    }
    void TearDown() override { CQoUtil::ReleaseSingleton(); }

    CQoUtil* m_util = nullptr;
};

uint32_t FakeClock()
{
    return 0xDEADBEEFu;
}

} // namespace

TEST_F(CQoUtilTest, PlatformAndInit)
{
    EXPECT_EQ(CQoUtil::GetPlatform(), CQoUtil::E_TP_ANDROID);
    // The numbers are pinned as well as the names, so reordering the enum fails here.
    EXPECT_EQ(CQoUtil::E_TP_WIN32, 0);
    EXPECT_EQ(CQoUtil::E_TP_MAC, 1);
    EXPECT_EQ(CQoUtil::E_TP_ANDROID, 2);
    EXPECT_TRUE(m_util->Init());
}

TEST_F(CQoUtilTest, SetCurrentMemCopiesAllFields)
{
    CQoUtil::MEM_INFO info;
    info.uMemUsed = 1;
    info.uMemVirtual = 2;
    info.uMemAvailble = 3;
    info.nWarningLev = -4;
    info.fCpuUsage = 0.5f;
    m_util->SetCurrentMem(info);
    const CQoUtil::MEM_INFO* record = m_util->GetCurrentMem();
    // A different address shows that the record is a copy, which does not depend on the caller's
    // struct staying alive.
    EXPECT_NE(record, &info);
    EXPECT_EQ(record->uMemUsed, 1u);
    EXPECT_EQ(record->uMemVirtual, 2u);
    EXPECT_EQ(record->uMemAvailble, 3u);
    EXPECT_EQ(record->nWarningLev, -4);
    EXPECT_EQ(record->fCpuUsage, 0.5f);
}

TEST_F(CQoUtilTest, GetCurrentMemAsksTheHandlerFirst)
{
    // With no handler registered the figures are zero, not undefined.
    EXPECT_EQ(m_util->GetCurrentMem()->uMemUsed, 0u);
    ASSERT_EQ(m_util->RegisterEvent(0, QoEvtGlobalFuncObj(&RefreshMemory)), 1);
    g_handler.next.uMemUsed = 1234;
    g_handler.next.nWarningLev = 2;
    const CQoUtil::MEM_INFO* record = m_util->GetCurrentMem();
    EXPECT_EQ(g_handler.calls, 1);
    EXPECT_TRUE(g_handler.plainRecord);
    EXPECT_EQ(record->uMemUsed, 1234u);
    EXPECT_EQ(record->nWarningLev, 2);
    // The same record is refreshed in place, so a pointer kept from an earlier call shows the
    // newer figures. The handler is asked again on each of the two calls.
    EXPECT_EQ(m_util->GetCurrentMem(), record);
    EXPECT_EQ(g_handler.calls, 2);
}

TEST_F(CQoUtilTest, PrintCurrentMemOnlyAfterAHandlerAnswered)
{
    // The log divides by 1048576: 3 * 1048576 gives 3.000000, 1572864 gives 1.500000 and 262144
    // gives 0.250000.
    g_handler.next.uMemUsed = 3u * 1048576u;
    g_handler.next.uMemVirtual = 1572864u;
    g_handler.next.uMemAvailble = 262144u;
    {
        LogCapture log;
        m_util->PrintCurrentMem();
        // A handler on another event number does not count: it is not called and nothing is
        // printed.
        m_util->RegisterEvent(5, QoEvtGlobalFuncObj(&RefreshMemory));
        m_util->PrintCurrentMem();
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(g_handler.calls, 0);
    }
    {
        LogCapture log;
        // Here the handler runs, but its answer of 0 holds the print back.
        g_handler.answer = 0;
        m_util->RegisterEvent(0, QoEvtGlobalFuncObj(&RefreshMemory));
        m_util->PrintCurrentMem();
        EXPECT_EQ(g_handler.calls, 1);
        EXPECT_TRUE(log.Lines().empty());
    }
    {
        LogCapture log;
        g_handler.answer = 1;
        // The handler registered in the block above is still in place; only its answer has
        // changed.
        m_util->PrintCurrentMem();
        EXPECT_EQ(log.Lines(),
            std::vector<std::string> { "Memory in use (in m-bytes): 3.000000 m, virtula memory: 1.500000 m, "
                                       "avaliable memory: 0.250000 m" });
    }
}

TEST_F(CQoUtilTest, RegisteringAgainReplacesTheHandler)
{
    struct Probe {
        int hits = 0;
        int32_t OnMemory(QoEvtArgs&) { return ++hits; }
    };
    Probe probe;
    ASSERT_EQ(m_util->RegisterEvent(0, QoEvtGlobalFuncObj(&RefreshMemory)), 1);
    // The second registration for event 0 also returns 1, and from then on the first handler is no
    // longer called.
    ASSERT_EQ(m_util->RegisterEvent(0, QO_NEW(QoEvtFuncImplMemFunc<Probe>, &probe, &Probe::OnMemory)), 1);
    m_util->GetCurrentMem();
    EXPECT_EQ(probe.hits, 1);
    EXPECT_EQ(g_handler.calls, 0);
}

TEST(CQoUtilLifetime, EventSetAndHandlersAreTrackedAndFreed)
{
    // Opened before the singleton exists, so the blocks of its whole life are counted. This is why
    // the test does without the fixture.
    LeakScope tracked;
    ASSERT_TRUE(CQoUtil::CreateSingleton());
    // The event set is not made with the singleton but by the first RegisterEvent. The second one
    // shares it: one block for the set, two for the handlers.
    EXPECT_EQ(tracked.LiveFrom("QoUtil/src/QoUtil"), 0u);
    CQoUtil::GetSingleton()->RegisterEvent(0, QoEvtGlobalFuncObj(&RefreshMemory));
    CQoUtil::GetSingleton()->RegisterEvent(1, QoEvtGlobalFuncObj(&RefreshMemory));
    EXPECT_EQ(tracked.LiveFrom("QoUtil/src/QoUtil"), 1u);
    EXPECT_EQ(tracked.LiveFrom("include/TEvent"), 2u);
    CQoUtil::ReleaseSingleton();
    EXPECT_TRUE(tracked.LiveBlocks().empty());
}

TEST(CQoUtilParseTime, SplitsLocalTime)
{
    // Low bits from 2^31 on have a date only with a 64-bit time_t; the
    // device's 32-bit one refuses them.
    const bool bWideTime = sizeof(time_t) > 4;
    struct Case {
        const char* zone;
        unsigned long long seconds;
        bool bNeedsWideTime;
        S_QODATE expected; // second, minute, hour, day, month, year
    };
    // 1373328000 is midnight UTC on 9 July 2013, and 3723 more seconds are 1:02:03. POSIX zone
    // signs run backwards: "CST-8" is eight hours ahead and gives 8:00, "EST5" is five behind and
    // gives 19:00 the day before. Months count from 1 and years are written in full.
    const Case cases[] = {
        { "UTC0", 0, false, { 0, 0, 0, 1, 1, 1970 } },
        { "UTC0", 1373328000ull + 3723, false, { 3, 2, 1, 9, 7, 2013 } },
        { "CST-8", 1373328000ull, false, { 0, 0, 8, 9, 7, 2013 } },
        { "EST5", 1373328000ull, false, { 0, 0, 19, 8, 7, 2013 } },
        // The last second a 32-bit time_t holds, and the first after it.
        { "UTC0", 0x7FFFFFFFull, false, { 7, 14, 3, 19, 1, 2038 } },
        { "CST-8", 0x7FFFFFFFull, false, { 7, 14, 11, 19, 1, 2038 } },
        { "UTC0", 0x80000000ull, true, { 8, 14, 3, 19, 1, 2038 } },
        // Only the low 32 bits count, read as unsigned.
        { "UTC0", (1ull << 32) + 86399, false, { 59, 59, 23, 1, 1, 1970 } },
        { "UTC0", (5ull << 32) + 0x80000000ull, true, { 8, 14, 3, 19, 1, 2038 } },
        { "UTC0", 0xFFFFFFFFull, true, { 15, 28, 6, 7, 2, 2106 } },
    };
    // The line number in the message is looked up by the text of the check, so edits to QoUtil.cpp
    // do not break the comparison.
    const std::string refused = "*ASSERT(pTime && \"a date before midnight, January 1, 1970\") in "
        + std::to_string(RuntimeSourceLine("QoUtil/src/QoUtil.cpp", "QO_ASSERT(pTime"))
        + " line of QoUtil/src/QoUtil*";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
        // The zone must be in force before ParseTime runs, because the split is into local time.
        ZoneScope zone(c.zone);
        LogCapture log;
        // No valid date has -1 in a field, so a refused call that still wrote something would
        // show.
        const S_QODATE untouched = { -1, -1, -1, -1, -1, -1 };
        S_QODATE date = untouched;
        const bool bSplits = bWideTime || !c.bNeedsWideTime;
        EXPECT_EQ(CQoUtil::ParseTime(c.seconds, date), bSplits);
        EXPECT_EQ(log.Lines(), bSplits ? std::vector<std::string>() : std::vector<std::string> { refused });
        const S_QODATE& expected = bSplits ? c.expected : untouched;
        EXPECT_EQ(date.nSecond, expected.nSecond);
        EXPECT_EQ(date.nMinute, expected.nMinute);
        EXPECT_EQ(date.nHour, expected.nHour);
        EXPECT_EQ(date.nDay, expected.nDay);
        EXPECT_EQ(date.nMonth, expected.nMonth);
        EXPECT_EQ(date.nYear, expected.nYear);
    }
}

// The program's resolver answers test names with the loopback address and
// counts each lookup; nothing leaves the machine.
TEST_F(CQoUtilTest, HostAddressesAreCachedPerName)
{
    const char name[] = "game.qo.test";
    // The resolver's count may include earlier lookups, so the tests compare the growth, not the
    // total.
    const int before = ResolverLookups(name);
    // The address comes back in network byte order, hence htonl around the loopback constant.
    EXPECT_EQ(m_util->GetHostAddrByName(name), static_cast<int32_t>(htonl(INADDR_LOOPBACK)));
    EXPECT_EQ(m_util->GetHostAddrByName(name), static_cast<int32_t>(htonl(INADDR_LOOPBACK)));
    EXPECT_EQ(ResolverLookups(name), before + 1);

    EXPECT_EQ(m_util->GetHostAddrByName("127.0.0.9"), static_cast<int32_t>(inet_addr("127.0.0.9")));
}

TEST_F(CQoUtilTest, UnresolvableNamesAreTriedAgain)
{
    const char name[] = "qo-no-such-host.invalid";
    const int before = ResolverLookups(name);
    EXPECT_EQ(m_util->GetHostAddrByName(name), -1);
    // A failure is not remembered: two calls make two lookups, so a name can still resolve later.
    EXPECT_EQ(m_util->GetHostAddrByName(name), -1);
    EXPECT_EQ(ResolverLookups(name), before + 2);
}

TEST(TimeGetTime, NeverDecreases)
{
    uint32_t last = TimeGetTime();
    for (int i = 0; i < 100000; ++i) {
        const uint32_t now = TimeGetTime();
        // Equal readings are fine, since many of these calls fall within the same millisecond.
        ASSERT_GE(now, last);
        last = now;
    }
}

// The origin's microseconds are not subtracted, so the clock's milliseconds
// within a second follow the wall clock's.
TEST(TimeGetTime, MillisecondsFollowTheWallClock)
{
    for (;;) {
        struct timeval before;
        struct timeval after;
        gettimeofday(&before, nullptr);
        const uint32_t now = TimeGetTime();
        gettimeofday(&after, nullptr);
        // If the second turns over between the two wall clock readings, the bounds mean nothing:
        // 999 before and 0 after. The loop then tries again.
        if (before.tv_sec != after.tv_sec)
            continue;
        EXPECT_GE(now % 1000, static_cast<uint32_t>(before.tv_usec / 1000));
        EXPECT_LE(now % 1000, static_cast<uint32_t>(after.tv_usec / 1000));
        break;
    }
}

TEST(TimeGetTime, TimeSourceCanBeReplaced)
{
    QoSetTimeSource(&FakeClock);
    EXPECT_EQ(TimeGetTime(), 0xDEADBEEFu);
    // Null brings the real clock back; without it, later tests would keep reading the fixed value.
    QoSetTimeSource(nullptr);
    // The replacement value is about 43 days in milliseconds, far beyond what a test run reaches.
    EXPECT_LT(TimeGetTime(), 0xDEADBEEFu);
}
