/*
 * Checks what a log write puts on standard error and what it hands to a capture callback. StderrOf
 * wraps a single write in gtest's stderr capture, while Collect appends each entry to the vector
 * that AndroidLogSetCapture was given as context. That setting outlives the call, so a test that
 * installs a capture removes it with null pointers before its vector goes away; a quiet one left
 * behind would also silence the lines other tests expect.
 */
#include <android/log.h>
#include <android/log_capture.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Entry {
    int prio;
    std::string tag;
    std::string text;
};

// The context is the vector passed when the capture was set. Entry keeps strings, so the texts are
// copied and stay valid after the write returns.
void Collect(int prio, const char* tag, const char* text, void* context)
{
    static_cast<std::vector<Entry>*>(context)->push_back({ prio, tag, text });
}

// What one write puts on standard error.
std::string StderrOf(int prio, const char* tag, const char* text)
{
    ::testing::internal::CaptureStderr();
    __android_log_write(prio, tag, text);
    return ::testing::internal::GetCapturedStderr();
}

} // namespace

TEST(AndroidLog, StderrLineCarriesPriorityLetterAndTag)
{
    struct Case {
        int prio;
        const char* expected;
    };
    // The named priorities from verbose to silent have a letter each. Unknown, default and numbers
    // outside the range, such as 42 and -1, all get a question mark.
    const Case cases[] = {
        { ANDROID_LOG_VERBOSE, "V/QoLog: text\n" },
        { ANDROID_LOG_DEBUG, "D/QoLog: text\n" },
        { ANDROID_LOG_INFO, "I/QoLog: text\n" },
        { ANDROID_LOG_WARN, "W/QoLog: text\n" },
        { ANDROID_LOG_ERROR, "E/QoLog: text\n" },
        { ANDROID_LOG_FATAL, "F/QoLog: text\n" },
        { ANDROID_LOG_SILENT, "S/QoLog: text\n" },
        { ANDROID_LOG_UNKNOWN, "?/QoLog: text\n" },
        { ANDROID_LOG_DEFAULT, "?/QoLog: text\n" },
        { 42, "?/QoLog: text\n" },
        { -1, "?/QoLog: text\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StderrOf(c.prio, "QoLog", "text"), c.expected) << c.prio;
    // A null tag or text is printed as an empty string, which leaves only the letter and the
    // separators.
    EXPECT_EQ(StderrOf(ANDROID_LOG_INFO, nullptr, nullptr), "I/: \n");
}

// The result stays above zero even when tag and text are both empty. The quiet capture keeps these
// writes off standard error.
TEST(AndroidLog, ResultIsPositive)
{
    std::vector<Entry> entries;
    AndroidLogSetCapture(&Collect, &entries, true);
    EXPECT_GT(__android_log_write(ANDROID_LOG_INFO, "T", "x"), 0);
    EXPECT_GT(__android_log_write(ANDROID_LOG_INFO, "", ""), 0);
    AndroidLogSetCapture(nullptr, nullptr, false);
}

TEST(AndroidLog, CaptureSeesEveryEntryAndQuietSilencesStderr)
{
    std::vector<Entry> entries;
    AndroidLogSetCapture(&Collect, &entries, true);
    EXPECT_EQ(StderrOf(ANDROID_LOG_WARN, "Tag", "quiet"), "");
    ::testing::internal::CaptureStderr();
    // The callback gets the finished text, not the format: 7 and "seven" arrive as "7-seven".
    __android_log_print(ANDROID_LOG_ERROR, "Fmt", "%d-%s", 7, "seven");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    AndroidLogSetCapture(&Collect, &entries, false);
    EXPECT_EQ(StderrOf(ANDROID_LOG_DEBUG, "Loud", "heard"), "D/Loud: heard\n");

    AndroidLogSetCapture(nullptr, nullptr, true); // quiet only applies while capturing
    EXPECT_EQ(StderrOf(ANDROID_LOG_INFO, "After", "free"), "I/After: free\n");

    // Four writes were made but three recorded, because the last came after the capture was
    // removed. The loud one counts too: quiet decides only about standard error, not about what is
    // captured.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].prio, ANDROID_LOG_WARN);
    EXPECT_EQ(entries[0].tag, "Tag");
    EXPECT_EQ(entries[0].text, "quiet");
    EXPECT_EQ(entries[1].prio, ANDROID_LOG_ERROR);
    EXPECT_EQ(entries[1].tag, "Fmt");
    EXPECT_EQ(entries[1].text, "7-seven");
    EXPECT_EQ(entries[2].text, "heard");
}
