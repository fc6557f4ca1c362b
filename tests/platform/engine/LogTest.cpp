/*
 * Checks where a formatted engine message ends up: in the installed hook, or in the platform log
 * when there is none. EngineLogRecorder takes the messages while it is in scope, and
 * AndroidLogSetCapture diverts platform entries into a vector. The tests that use this capture end
 * it before they check what arrived.
 */
#include "engine/Log.h"

#include "EngineLogRecorder.h"

#include <android/log.h>
#include <android/log_capture.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct PlatformEntry {
    int prio;
    std::string tag;
    std::string text;
};

void CollectPlatform(int prio, const char* tag, const char* text, void* context)
{
    static_cast<std::vector<PlatformEntry>*>(context)->push_back(PlatformEntry { prio, tag, text });
}

} // namespace

TEST(EngineLog, HookGetsTheFormattedTextAsData)
{
    const std::string longText(5000, 'z');
    EngineLogRecorder log;
    ASSERT_NE(engine::GetLogHook(), nullptr);

    // Percent signs in the arguments must come out as they went in; a text used again as a format
    // would have its %s and %n read as conversions.
    engine::Log("%s", "%s%n");
    engine::Log("can't open %s (%d)", "100%d%n.png", 2);
    engine::Log("%s|", longText.c_str());

    const std::vector<std::string> expected { "%s%n", "can't open 100%d%n.png (2)", longText + "|" };
    ASSERT_EQ(log.Calls().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log.Calls()[i].format, "%s");
        EXPECT_EQ(log.Calls()[i].text, expected[i]);
    }
}

TEST(EngineLog, WithoutAHookTheTextGoesToThePlatformLog)
{
    engine::LogHook previous = engine::GetLogHook();
    engine::SetLogHook(nullptr);
    EXPECT_EQ(engine::GetLogHook(), nullptr);
    std::vector<PlatformEntry> entries;
    AndroidLogSetCapture(&CollectPlatform, &entries, true);

    engine::Log("missing %s", "a%s%n.png");

    AndroidLogSetCapture(nullptr, nullptr, false);
    // Restored before the first assertion that can leave the test early.
    engine::SetLogHook(previous);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].prio, ANDROID_LOG_DEBUG);
    EXPECT_EQ(entries[0].tag, "engine");
    EXPECT_EQ(entries[0].text, "missing a%s%n.png");
}

TEST(EngineLog, SettingAHookReplacesTheDefault)
{
    std::vector<PlatformEntry> entries;
    AndroidLogSetCapture(&CollectPlatform, &entries, true);
    {
        EngineLogRecorder log;
        engine::Log("to the hook");
        EXPECT_EQ(log.Calls().size(), 1u);
    }
    AndroidLogSetCapture(nullptr, nullptr, false);
    EXPECT_TRUE(entries.empty());
}
