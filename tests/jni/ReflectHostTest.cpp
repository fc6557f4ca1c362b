// Requests out: every reflect event reaches its Java host method with its
// arguments, and every analytics call its UMengAgent method, through a real VM.

#include "GameSystem/AndroidCpuUsage.h"
#include "GameSystem/JniCall.h"
#include "GameSystem/ReflectSystem.h"
#include "GameSystem/UMengAgent.h"
#include "JniTestEnv.h"
#include "LogCapture.h"
#include "TempDir.h"

#include <sys/time.h>
#include <unistd.h>

namespace jnitest {
namespace {

using Calls = std::vector<std::string>;

// Each case sends an event record through the reflect system's singleton, or calls CUMengAgent or
// QoJniCallStaticVoid directly, then compares the recorder's log with the exact host calls
// expected. TakeHostCalls empties that log, so a comparison also shows that nothing extra was
// called and leaves a clean start for the next step. In the results of Fire, 1 means the host
// method was called and 0 that the record was refused, while -1 is kept for a reflect system that
// does not exist. The memory case also steers the shared AndroidCpuUsage sampler through files and
// a clock of its own, and has to put them back.
int32_t Fire(QoEvtArgs& args)
{
    CReflectSystem* reflect = CReflectSystem::GetSingleton();
    return reflect ? reflect->FireEvent(args) : -1;
}

// Builds a plain reflect record whose second number is fixed at 0. The record is a named local
// because the other overload takes a non-const reference, which cannot bind to a temporary.
int32_t Fire(int32_t id, int32_t first = 0, const StringT& text = StringT())
{
    QoReflectEvtArgs args(id, first, 0, text);
    return Fire(args);
}

struct TextCase {
    int32_t nId;
    const char* szMethod;
};

// Events whose host method takes the record's text as its single argument. A new event of that
// shape needs only a row here.
const TextCase kTextEvents[] = {
    { REFLECT_EVENT_LOGIN, "doLogin" },
    { REFLECT_EVENT_LOGIN_COMPLETE, "doLoginComplete" },
    { REFLECT_EVENT_PAY, "doProcPay" },
    { REFLECT_EVENT_OPEN_URL, "doOpenURL" },
    { REFLECT_EVENT_ENTER_PLATFORM, "doEnterPlatform" },
    { REFLECT_EVENT_CHECK_UPDATE, "doProcCheckUpdate" },
    { REFLECT_EVENT_WEIBO_SHARE, "doProcWeiboShare" },
    { REFLECT_EVENT_INIT_SDK, "doInitSdk" },
    { REFLECT_EVENT_CALLBOARD, "doCallBoard" },
    { REFLECT_EVENT_SEND_PLAYER_INFO, "doSendPlayerInfo" },
    { REFLECT_EVENT_BIND_ACCOUNT, "doBindAccount" },
    { REFLECT_EVENT_DEL_ACCOUNT, "doDelAccount" },
    { REFLECT_EVENT_QUERY_SERVERLST, "doQueryServerLst" },
    { REFLECT_EVENT_OPEN_URL_IN_RECT, "doOpenUrlInRect" },
    { REFLECT_EVENT_POP_ADVERT, "doPopAdvert" },
    { REFLECT_EVENT_CHECK_SDK_FUNC, "doCheckSdkFunc" },
    { REFLECT_EVENT_FB_SHARE, "doShareFB" },
};

// Events whose host method takes no arguments; the row type is shared with the text events.
const TextCase kPlainEvents[] = {
    { REFLECT_EVENT_LOGOUT, "doLogout" },
    { REFLECT_EVENT_EXIT, "doExit" },
    { REFLECT_EVENT_CHECK_NETWORK, "doProcCheckNetwork" },
    { REFLECT_EVENT_CLOSE_CALLBOARD, "doCloseCallBoard" },
    { REFLECT_EVENT_CLOSE_WEBPAGE, "doCloseCloseWebPage" },
};

using ReflectHost = JniTest;

TEST_F(ReflectHost, TextEventsPassTheRecordsText)
{
    for (const TextCase& test : kTextEvents) {
        // The event id is part of the text, so a text left over from another row cannot pass. The
        // 5 given as first parameter must not show up in the call.
        const StringT text = "text of " + std::to_string(test.nId);
        EXPECT_EQ(1, Fire(test.nId, 5, text)) << test.szMethod;
        EXPECT_EQ(Calls { std::string(test.szMethod) + "(\"" + text.c_str() + "\")" }, TakeHostCalls());
    }
    // An empty text is still sent, as an empty Java string, and does not suppress the call.
    EXPECT_EQ(1, Fire(REFLECT_EVENT_LOGIN));
    EXPECT_EQ(Calls { "doLogin(\"\")" }, TakeHostCalls());
}

TEST_F(ReflectHost, EventsWithoutArgumentsCallTheirMethod)
{
    for (const TextCase& test : kPlainEvents) {
        // The number and the text are set on purpose: the expected empty parentheses show that
        // both are left out of the Java call.
        EXPECT_EQ(1, Fire(test.nId, 1, "ignored")) << test.szMethod;
        EXPECT_EQ(Calls { std::string(test.szMethod) + "()" }, TakeHostCalls());
    }
}

TEST_F(ReflectHost, KeepScreenOnPassesTheFirstParameterAsBoolean)
{
    EXPECT_EQ(1, Fire(REFLECT_EVENT_KEEP_SCREEN_ON, 1));
    EXPECT_EQ(1, Fire(REFLECT_EVENT_KEEP_SCREEN_ON, 0));
    // 2 must also arrive as true, so the conversion tests for nonzero and not for equality with 1.
    EXPECT_EQ(1, Fire(REFLECT_EVENT_KEEP_SCREEN_ON, 2));
    EXPECT_EQ((Calls { "doProcKeepScreenOn(true)", "doProcKeepScreenOn(false)", "doProcKeepScreenOn(true)" }),
        TakeHostCalls());
}

TEST_F(ReflectHost, EditEventsPassTheEditRecordInTheirOrder)
{
    // The four numbers differ so that a swapped argument is visible. The focus event sends the
    // text first, then 2, 1, 3, and leaves out the 4; the position event sends 1, 2, 3, 4 and
    // leaves out the text.
    QoEditReflectEvtArgs focus(REFLECT_EVENT_FOUCSVIEW_CHANGED, 1, 2, 3, 4, "name box");
    QoEditReflectEvtArgs position(REFLECT_EVENT_EDIT_CHG_POS, 1, 2, 3, 4, "ignored");
    EXPECT_EQ(1, Fire(focus));
    EXPECT_EQ(1, Fire(position));
    EXPECT_EQ(
        (Calls { "doEditFocusChg(\"name box\", 2, 1, 3)", "doEditChgPos(1, 2, 3, 4)" }), TakeHostCalls());
}

TEST_F(ReflectHost, ARecordOfTheWrongKindCallsNothing)
{
    LogCapture log;
    // The two records are crossed: an edit event carried by a plain record, and a text event
    // carried by an edit record. Each handler must notice the mismatch before it reads fields the
    // record does not have.
    QoReflectEvtArgs plain(REFLECT_EVENT_EDIT_CHG_POS, 1, 2, "x");
    QoEditReflectEvtArgs edit(REFLECT_EVENT_LOGIN, 1, 2, 3, 4, "x");
    EXPECT_EQ(0, Fire(plain));
    EXPECT_EQ(0, Fire(edit));
    EXPECT_EQ(Calls {}, TakeHostCalls());
    EXPECT_TRUE(log.Contains("*ASSERT(NULL != real) in "));
    EXPECT_TRUE(log.Contains(" line of include/TEvent*"));
}

// The sampler takes its clock as a plain function pointer, which can carry no state, so the time
// that SetTime hands out lives in this variable.
struct timeval s_now = {};

void SetTime(struct timeval* now)
{
    *now = s_now;
}

// A process file with the given user time (ticks), 30 ticks of system time
// and 250 resident pages.
std::string StatLine(unsigned long userTicks)
{
    // The position of each number matters: user ticks are field 14, system ticks field 15 and
    // resident pages field 24 of a Linux process stat line.
    return "42 (game) S 1 1 1 0 -1 0 0 0 0 0 " + std::to_string(userTicks) + " 30 0 0 20 0 1 0 100 0 250 0\n";
}

// The memory report: CPU use since the previous sample, resident and free
// memory, from process files the test writes.
TEST_F(ReflectHost, MemoryEventPassesCpuResidentAndFreeMemory)
{
    TempDir proc;
    const std::string stat = proc / "stat";
    const std::string meminfo = proc / "meminfo";
    ASSERT_TRUE(WriteFileText(meminfo, "MemTotal:  921600 kB\nMemFree:   307200 kB\n"));
    ASSERT_TRUE(WriteFileText(stat, StatLine(100)));
    AndroidCpuUsage* sampler = AndroidCpuUsage::GetInstance();
    ASSERT_NE(nullptr, sampler);
    sampler->SetProcPaths(meminfo, stat);
    sampler->SetWallClock(&SetTime);
    // The sampler is shared by the whole process, so an earlier sample would otherwise serve as
    // the baseline of the first report.
    sampler->ResetSamples();
    // Pages are converted to kilobytes with the machine's own page size: with 4096-byte pages, 250
    // pages give 1000.
    const long residentKb = 250 * sysconf(_SC_PAGESIZE) / 1024;

    // With no previous sample there is no interval to measure, so the first report carries 0.0 for
    // the CPU.
    s_now = { 100, 0 };
    EXPECT_EQ(1, Fire(REFLECT_EVENT_UPDATE_MEMORY, 0, "ignored"));
    // 20 ticks of 10 ms in 500 ms: 40 percent.
    ASSERT_TRUE(WriteFileText(stat, StatLine(120)));
    s_now = { 100, 500000 };
    EXPECT_EQ(1, Fire(REFLECT_EVENT_UPDATE_MEMORY));
    const std::string args = std::to_string(residentKb) + ", 307200)";
    EXPECT_EQ((Calls { "doProcUpdateMemoryInfo(0.0f, " + args, "doProcUpdateMemoryInfo(40.0f, " + args }),
        TakeHostCalls());

    // The sampler outlives this test while its paths point into the test's own folder, so paths,
    // clock and samples are reset for the tests that follow.
    sampler->SetProcPaths("", "");
    sampler->SetWallClock(nullptr);
    sampler->ResetSamples();
}

// Script texts may be GBK or carry characters outside the BMP: the Java side
// gets the characters (checked strings, no -Xcheck:jni complaint).
TEST_F(ReflectHost, TextsReachJavaAsTheirCharacters)
{
    struct Case {
        StringT strText;
        const char* szJava;
    };
    // The first two rows spell the same two characters in different encodings; D6 followed by D0
    // is not valid UTF-8, which lets the GBK bytes be told apart. The 4-byte character must become
    // a surrogate pair in Java. The last row passes its length of 3, since a bare literal would
    // end at the embedded zero.
    const Case cases[] = {
        { "\xE4\xB8\xAD\xE6\x96\x87", "\\u4e2d\\u6587" }, // UTF-8
        { "\xD6\xD0\xCE\xC4", "\\u4e2d\\u6587" }, // GBK
        { "a\xF0\x9F\x98\x80z", "a\\ud83d\\ude00z" }, // 4-byte UTF-8
        { StringT("a\0b", 3), "a\\u0000b" },
    };
    for (const Case& test : cases) {
        EXPECT_EQ(1, Fire(REFLECT_EVENT_PAY, 0, test.strText));
        EXPECT_EQ(Calls { std::string("doProcPay(\"") + test.szJava + "\")" }, TakeHostCalls());
    }
}

TEST_F(ReflectHost, AJavaMethodThatThrowsLeavesNoPendingException)
{
    HostThrowsOnNextCall();
    Fire(REFLECT_EVENT_LOGIN, 0, "first");
    // JNI forbids most calls while an exception is pending, so one left behind would break the
    // next request. The second login shows that the path still works.
    EXPECT_FALSE(Env()->ExceptionCheck());
    EXPECT_EQ(1, Fire(REFLECT_EVENT_LOGIN, 0, "second"));
    EXPECT_EQ((Calls { "doLogin(\"first\")", "doLogin(\"second\")" }), TakeHostCalls());

    // The throw is used up by one call, so it is armed again for the analytics path.
    HostThrowsOnNextCall();
    CUMengAgent::OnEvent("boom");
    EXPECT_FALSE(Env()->ExceptionCheck());
    CUMengAgent::OnEvent("after");
    EXPECT_EQ((Calls { "onEvent(\"boom\")", "onEvent(\"after\")" }), TakeHostCalls());
}

// An older host without the class or the method: the call is dropped cleanly.
TEST_F(ReflectHost, AMissingClassOrMethodAnswersFalseWithNoPendingException)
{
    const StringT text("x");
    EXPECT_FALSE(
        QoJniCallStaticVoid("com/velmora/impt/NoSuchHost", "doLogin", "(Ljava/lang/String;)V", { text }));
    EXPECT_FALSE(Env()->ExceptionCheck());
    EXPECT_FALSE(QoJniCallStaticVoid("com/velmora/impt/RelayNative", "doNoSuchThing", "()V", {}));
    EXPECT_FALSE(Env()->ExceptionCheck());
    // The method exists under this name but takes a string. JNI looks methods up by name and
    // signature together, so this counts as missing too.
    EXPECT_FALSE(QoJniCallStaticVoid("com/velmora/impt/RelayNative", "doLogin", "(I)V", { int32_t(1) }));
    EXPECT_FALSE(Env()->ExceptionCheck());
    EXPECT_EQ(Calls {}, TakeHostCalls());
}

TEST_F(ReflectHost, AnalyticsCallsReachUMengAgent)
{
    CUMengAgent::OnEvent("level");
    CUMengAgent::OnEvent("level", "5");
    CUMengAgent::OnEventBegin("fight");
    CUMengAgent::OnEventEnd("fight");
    CUMengAgent::OnEventDuration("load", 1500);
    // The negative duration must arrive unchanged as a Java long, without being clamped to zero.
    CUMengAgent::OnEventDuration("load", "map", -2);
    CUMengAgent::OnKVEventBegin("shop", "item", "sword");
    CUMengAgent::OnKVEventEnd("shop", "item");
    EXPECT_EQ((Calls {
                  "onEvent(\"level\")",
                  "onEvent(\"level\", \"5\")",
                  "onEventBegin(\"fight\")",
                  "onEventEnd(\"fight\")",
                  "onEventDuration(\"load\", 1500L)",
                  "onEventDuration(\"load\", \"map\", -2L)",
                  "onKVEventBegin(\"shop\", \"item\", \"sword\")",
                  "onKVEventEnd(\"shop\", \"item\")",
              }),
        TakeHostCalls());
}

} // namespace
} // namespace jnitest
