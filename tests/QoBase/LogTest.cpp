/*
 * Sends messages through WriteLog and EngineWriteLog and compares what arrives in the log capture,
 * the platform log, the daily files and the script hook. The fixture replaces the calendar with a
 * settable one and points the log at a temporary folder, so file names and time stamps are known
 * in advance. TearDown takes both settings back before the folder object is destroyed. One test
 * uses the real calendar and checks it against date arithmetic done here without the C library.
 */
#include "LogCapture.h"
#include "QoLog.h"
#include "SourceLine.h"
#include "TempDir.h"
#include "ZoneScope.h"

#include <algorithm>
#include <android/log.h>
#include <android/log_capture.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Shared with the log through TestCalendar and not locked, so a test may change it only while no
// other thread is writing messages.
struct tm g_calendar = {};

struct tm TestCalendar()
{
    return g_calendar;
}

// Converts to the offsets of struct tm, where years count from 1900 and months from 0: 2013, 7, 9
// is stored as 113, 6, 9. The weekday and day of the year stay 0.
void SetDay(int year, int month, int day, int hour = 14, int minute = 5, int second = 9)
{
    g_calendar = {};
    g_calendar.tm_year = year - 1900;
    g_calendar.tm_mon = month - 1;
    g_calendar.tm_mday = day;
    g_calendar.tm_hour = hour;
    g_calendar.tm_min = minute;
    g_calendar.tm_sec = second;
}

// What reached the platform log.
class PlatformLog {
public:
    struct Entry {
        int prio;
        std::string tag;
        std::string text;
    };
    PlatformLog() { AndroidLogSetCapture(&PlatformLog::Collect, this, true); }
    // Unregisters the callback before the members it writes to are destroyed.
    ~PlatformLog() { AndroidLogSetCapture(nullptr, nullptr, false); }
    // Returns a copy made under the mutex, so a caller can walk it while other threads still add
    // entries.
    std::vector<Entry> Entries()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_entries;
    }
    // The texts of the entries from the `from`-th on.
    Lines Texts(size_t from = 0)
    {
        Lines texts;
        const auto entries = Entries();
        for (size_t i = from; i < entries.size(); ++i)
            texts.push_back(entries[i].text);
        return texts;
    }

private:
    // The callback is a static function without an object of its own; the context pointer given at
    // registration brings the collector back.
    static void Collect(int prio, const char* tag, const char* text, void* context)
    {
        auto* self = static_cast<PlatformLog*>(context);
        std::lock_guard<std::mutex> hold(self->m_mutex);
        self->m_entries.push_back({ prio, tag, text });
    }
    std::mutex m_mutex; // guards m_entries: the platform log is called from any thread
    std::vector<Entry> m_entries;
};

// The messages of a log file, without their time stamps; the stamp of every
// line must be `stamp`.
Lines FileMessages(const std::string& path, const std::string& stamp)
{
    Lines messages;
    std::istringstream in(ReadFileText(path));
    const std::string suffix = " -- " + stamp;
    // For the stamp "2013-1-1 14:5:9", the line "A -- 2013-1-1 14:5:9" yields the message "A".
    for (std::string line; std::getline(in, line);) {
        EXPECT_GE(line.size(), suffix.size());
        EXPECT_EQ(line.compare(line.size() - suffix.size(), suffix.size(), suffix), 0) << line;
        messages.push_back(line.substr(0, line.size() - suffix.size()));
    }
    return messages;
}

// A calendar day from days since 1 January 1970, without time_t (the
// proleptic Gregorian calendar's own arithmetic).
struct CivilDay {
    long long year;
    unsigned month;
    unsigned day;
};

// Counts in years that begin on 1 March, which puts the leap day at the end of a year. Day 0
// becomes 719468, which is day 135080 of era 4, year 369 of that era and day 306 of that year.
// Shifted month 10 is January, so the result is 1 January 1970.
CivilDay CivilFromDays(long long days)
{
    days += 719468; // from 1 March of year 0
    // An era is 400 years or 146097 days. Division truncates toward zero, so negative days are
    // moved down first to get the floor, which keeps dayOfEra within 0 to 146096.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365: one for every 1460 days, given back once per
    // century of 36524 days, and one more on the era's last day, which would otherwise count as
    // year 400.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March on last 31+30+31+30+31 = 153 days, and this pattern repeats. Shifted
    // month 0 is March and 11 is February.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // January and February close a year that began in March, so their calendar year is one higher.
    return { yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month,
        dayOfYear - (153 * shiftedMonth + 2) / 5 + 1 };
}

// The file name and the line stamp the log gives a local second.
struct DayStamp {
    std::string file;
    std::string stamp;
};

DayStamp StampOf(long long localSeconds)
{
    // Rounds down for times before 1970 too: second -1 gives day -1 and second 86399 of that day.
    const long long days = localSeconds / 86400 - (localSeconds % 86400 < 0 ? 1 : 0);
    const long long second = localSeconds - days * 86400;
    const CivilDay day = CivilFromDays(days);
    // std::to_string adds no leading zeros, which matches the log's own form, such as 2013-7-9.
    const std::string date
        = std::to_string(day.year) + "-" + std::to_string(day.month) + "-" + std::to_string(day.day);
    return { std::to_string(day.year) + "_" + std::to_string(day.month) + "_" + std::to_string(day.day)
            + ".log",
        date + " " + std::to_string(second / 3600) + ":" + std::to_string(second / 60 % 60) + ":"
            + std::to_string(second % 60) };
}

long long WallSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QoLogSetCalendar(&TestCalendar);
        SetDay(2013, 7, 9);
        LogInit(Folder().c_str());
    }
    // An empty folder name turns file writing off, and the null calendar brings the real one back,
    // so nothing set here reaches a later test.
    void TearDown() override
    {
        LogInit("");
        QoLogSetCalendar(nullptr);
    }

    // The temporary folder without its trailing '/'.
    std::string Folder() const { return m_dir.Path().substr(0, m_dir.Path().size() - 1); }
    std::string DayFile(const std::string& name) const { return m_dir / name; }

    // Members are destroyed in reverse order, so the platform capture ends before the temporary
    // folder goes.
    TempDir m_dir;
    PlatformLog m_platform;
};

} // namespace

TEST_F(LogTest, NullFormatWritesNothing)
{
    LogCapture log;
    // Through a pointer, as a caller with a run-time format would pass it.
    int (*write)(const char*, ...) = &WriteLog;
    EXPECT_EQ(write(nullptr), 0);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(m_platform.Entries().empty());
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path()));
}

TEST_F(LogTest, RecentRepeatsAreDroppedEverywhere)
{
    struct Case {
        Lines sent;
        Lines written;
    };
    // The expectations fix the reach of the repeat check at the last five written messages. After
    // A to E a new A is still dropped; once F has been written, A has fallen out and is written
    // again, while B is still remembered and dropped.
    const Case cases[] = {
        { { "A", "A" }, { "A" } },
        { { "A", "B", "A", "B" }, { "A", "B" } },
        { { "A", "B", "C", "D", "E", "A" }, { "A", "B", "C", "D", "E" } },
        { { "A", "B", "C", "D", "E", "F", "A" }, { "A", "B", "C", "D", "E", "F", "A" } },
        { { "A", "B", "C", "D", "E", "F", "B", "A" }, { "A", "B", "C", "D", "E", "F", "A" } },
    };
    int day = 1;
    // Each case starts with A and expects it to be written, so no memory of the case before may
    // carry over.
    for (const Case& c : cases) {
        // A day per case gives a file per case, so the file check sees no lines of earlier cases.
        // The increment in the next statement is why the stamp below uses day - 1.
        SetDay(2013, 1, day);
        const std::string file = DayFile("2013_1_" + std::to_string(day++) + ".log");
        LogCapture log;
        // The platform capture lives as long as the test, so the case's own entries start at this
        // index.
        const size_t platformBefore = m_platform.Entries().size();
        Lines answered;
        for (const std::string& message : c.sent) {
            const int result = WriteLog("%s", message.c_str());
            EXPECT_GE(result, 0);
            // A result of 0 marks a dropped repeat; a written message gives a positive one.
            if (result != 0)
                answered.push_back(message);
        }
        EXPECT_EQ(answered, c.written);
        EXPECT_EQ(log.Lines(), c.written);
        EXPECT_EQ(m_platform.Texts(platformBefore), c.written);
        EXPECT_EQ(FileMessages(file, "2013-1-" + std::to_string(day - 1) + " 14:5:9"), c.written);
    }
}

TEST_F(LogTest, LongMessageIsCutTo1023Characters)
{
    LogCapture log;
    const std::string longText(2000, 'x');
    WriteLog("%s", longText.c_str());
    const std::string cut(1023, 'x');
    EXPECT_EQ(log.Lines(), Lines { cut });
    EXPECT_EQ(m_platform.Texts(), Lines { cut });
    // The limit applies to the message alone. The stamp is added after the cut, so the line in the
    // file is longer than 1023 characters.
    EXPECT_EQ(ReadFileText(DayFile("2013_7_9.log")), cut + " -- 2013-7-9 14:5:9\n");
}

TEST_F(LogTest, DailyFileNameAndLineFormat)
{
    LogCapture log;
    WriteLog("first %d", 1);
    SetDay(2013, 7, 10, 0, 0, 0);
    WriteLog("second");
    // Going back a day must append to the existing file: "third" has to follow "first 1", not
    // replace it.
    SetDay(2013, 7, 9, 23, 59, 58);
    WriteLog("third");
    SetDay(2014, 1, 2, 3, 4, 5);
    WriteLog("fourth");

    EXPECT_EQ(
        ReadFileText(DayFile("2013_7_9.log")), "first 1 -- 2013-7-9 14:5:9\nthird -- 2013-7-9 23:59:58\n");
    EXPECT_EQ(ReadFileText(DayFile("2013_7_10.log")), "second -- 2013-7-10 0:0:0\n");
    EXPECT_EQ(ReadFileText(DayFile("2014_1_2.log")), "fourth -- 2014-1-2 3:4:5\n");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string> { "2013_7_9.log", "2013_7_10.log", "2014_1_2.log" }));
}

// The real calendar: the local day and time of the wall clock, here eight
// hours east of UTC, worked out above without time_t to check the C library's
// time_t (32 bits on the device) against.
TEST_F(LogTest, TheRealCalendarDatesTheFileAndTheLine)
{
    QoLogSetCalendar(nullptr);
    // POSIX zone strings count hours west of UTC as positive, so -8 means eight hours east.
    ZoneScope zone("CST-8");
    const long long kEast = 8 * 3600;
    // The clock may tick during the write. Reading it before and after gives the range of seconds
    // the stamp can come from, and a match with one of them is enough.
    const long long before = WallSeconds();
    WriteLog("real calendar");
    const long long after = WallSeconds();

    std::vector<DayStamp> possible;
    for (long long second = before; second <= after; ++second)
        possible.push_back(StampOf(second + kEast));
    bool bFound = false;
    for (const DayStamp& stamp : possible) {
        if (std::filesystem::exists(DayFile(stamp.file))
            && ReadFileText(DayFile(stamp.file)) == "real calendar -- " + stamp.stamp + "\n")
            bFound = true;
    }
    std::string files;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        files += entry.path().filename().string() + ": " + ReadFileText(entry.path().string()) + " ";
    EXPECT_TRUE(bFound) << "expected " << possible.front().file << " with \"" << possible.front().stamp
                        << "\", found " << files;
}

TEST_F(LogTest, FolderWithTrailingSeparatorAndUnchangedByNull)
{
    LogInit(m_dir.Path().c_str());
    // Null must leave the folder as it is, unlike the empty string, which clears it.
    LogInit(nullptr);
    LogCapture log;
    WriteLog("kept folder");
    EXPECT_EQ(ReadFileText(DayFile("2013_7_9.log")), "kept folder -- 2013-7-9 14:5:9\n");
}

TEST_F(LogTest, PlatformLogGetsInfoUnderQoLogTag)
{
    LogCapture log;
    const int result = WriteLog("hello %s %d", "platform", 5);
    const auto entries = m_platform.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].prio, ANDROID_LOG_INFO);
    EXPECT_EQ(entries[0].tag, "QoLog");
    EXPECT_EQ(entries[0].text, "hello platform 5");
    // WriteLog passes on the platform log's own result. This direct call comes after the entries
    // were copied, so it can't disturb the count above.
    EXPECT_EQ(result, __android_log_write(ANDROID_LOG_INFO, "QoLog", "hello platform 5"));
}

TEST_F(LogTest, WithoutFolderNoFileIsWritten)
{
    LogInit("");
    // A far-off date makes it unlikely that a file of this name already exists in the root or the
    // working directory, the two places an empty folder name could lead to.
    SetDay(2999, 12, 31);
    LogCapture log;
    EXPECT_GT(WriteLog("nowhere"), 0);
    EXPECT_EQ(m_platform.Texts(), Lines { "nowhere" });
    EXPECT_FALSE(std::filesystem::exists("/2999_12_31.log"));
    EXPECT_FALSE(std::filesystem::exists("2999_12_31.log"));
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path()));
}

TEST_F(LogTest, FileThatCannotBeOpenedIsSkipped)
{
    // Neither folder level exists. The message must still reach the other outputs, and the log
    // must not create the folders.
    LogInit((m_dir / "missing/deeper").c_str());
    LogCapture log;
    EXPECT_GT(WriteLog("still sent"), 0);
    EXPECT_EQ(log.Lines(), Lines { "still sent" });
    EXPECT_EQ(m_platform.Texts(), Lines { "still sent" });
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path()));
}

TEST_F(LogTest, EngineLogWithoutScriptHost)
{
    LogCapture log;
    // The argument holds a "%d" that must come out unchanged, so the finished text may not be used
    // as a format string again.
    EngineWriteLog("engine %s", "cannot read 100%d.png");
    const int line = RuntimeSourceLine("include/TSingleton.h", "\"*ASSERT(s_singleton)");
    // Without a script host the failed singleton assertion is logged first, then the engine
    // message goes to the ordinary log.
    EXPECT_EQ(log.Lines(),
        (Lines { "*ASSERT(s_singleton) in " + std::to_string(line) + " line of include/TSingleton*",
            "engine cannot read 100%d.png" }));
}

TEST_F(LogTest, EngineLogGoesToTheScriptHostWhenInstalled)
{
    // Static, so the hook's lambda can reach it without a capture; cleared because it would
    // outlive a repeated run of the test.
    static Lines traced;
    traced.clear();
    QoLogSetScriptTraceHook([](const char* message) { traced.push_back(message); });
    LogCapture log;
    const std::string longText(20000, 'e');
    EngineWriteLog("%s", "to scripts");
    EngineWriteLog("%s", longText.c_str());
    // Removed before the checks, because a failing ASSERT returns at once and would leave the hook
    // installed for later tests.
    QoLogSetScriptTraceHook(nullptr);
    EXPECT_TRUE(log.Lines().empty());
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0], "to scripts");
    // Engine messages for scripts are cut at 16383 characters, not at the 1023 of WriteLog.
    EXPECT_EQ(traced[1], std::string(16383, 'e'));
}

TEST_F(LogTest, ConcurrentMessagesStayWhole)
{
    constexpr int kThreads = 4;
    constexpr int kMessages = 250;
    // Long lines make it more likely that overlapping writes would show up as torn text.
    const std::string padding(300, '.');
    LogCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kMessages; ++i)
                WriteLog("thread %d message %d %s", t, i, padding.c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // Thread and message numbers make all 1000 texts different, so the repeat check has nothing to
    // drop.
    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kMessages; ++i)
            expected.insert("thread " + std::to_string(t) + " message " + std::to_string(i) + " " + padding);
    }
    const Lines written = FileMessages(DayFile("2013_7_9.log"), "2013-7-9 14:5:9");
    // The set comparison ignores order, which depends on scheduling, but would also hide a line
    // written twice; the count catches that.
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), expected);
    const Lines captured = log.Lines();
    EXPECT_EQ(std::set<std::string>(captured.begin(), captured.end()), expected);
    EXPECT_EQ(m_platform.Entries().size(), expected.size());
}
