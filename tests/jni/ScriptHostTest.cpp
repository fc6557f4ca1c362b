// The script API's entries that end in the Java host, called from Lua in the
// booted scripts' own state: what the host receives, and what the scripts get
// back.

#include "JniTestEnv.h"
#include "LogCapture.h"

namespace jnitest {
namespace {

using Calls = std::vector<std::string>;

using ScriptHost = JniTest;

// Each case runs a Lua chunk through RunScript and requires an empty result, since any other
// string is the error that stopped the chunk. Inside the chunk, RecordCall logs what an API
// function returned, under a name chosen by the test. TakeScriptCalls then shows what the scripts
// got back and TakeHostCalls what Java received, so both ends of one call are compared. Answers
// from the simulated SDK take a longer way: they wait for DrainHostReplies and then for a Step
// before a script sees them.
TEST_F(ScriptHost, AnalyticsCallsReachUMengAgentAndGiveTheirTextsBack)
{
    // The number 6 is accepted where a text is expected and reaches both sides as "6". Among the
    // durations, 1500.9 becomes 1500, -2.9 becomes -2, and 2 ^ 40, far beyond 32 bits, becomes
    // 2147483647.
    ASSERT_EQ("", RunScript(R"lua(
        RecordCall("OnEvent", CUMengAgent:OnEvent("level"))
        RecordCall("OnEvent", CUMengAgent:OnEvent("level", "5"))
        RecordCall("OnEvent", CUMengAgent:OnEvent("level", 6))
        RecordCall("OnEventBegin", CUMengAgent:OnEventBegin("fight"))
        RecordCall("OnEventEnd", CUMengAgent:OnEventEnd("fight"))
        RecordCall("OnKVEventBegin", CUMengAgent:OnKVEventBegin("shop", "item", "sword"))
        RecordCall("OnKVEventEnd", CUMengAgent:OnKVEventEnd("shop", "item"))
        RecordCall("OnEventDuration", CUMengAgent:OnEventDuration("load", 1500.9))
        RecordCall("OnEventDuration", CUMengAgent:OnEventDuration("load", "map", -2.9))
        RecordCall("OnEventDuration", CUMengAgent:OnEventDuration("long", 2 ^ 40))
    )lua"));
    // Durations go toward zero, and saturate at the native int's range.
    EXPECT_EQ((Calls {
                  "onEvent(\"level\")",
                  "onEvent(\"level\", \"5\")",
                  "onEvent(\"level\", \"6\")",
                  "onEventBegin(\"fight\")",
                  "onEventEnd(\"fight\")",
                  "onKVEventBegin(\"shop\", \"item\", \"sword\")",
                  "onKVEventEnd(\"shop\", \"item\")",
                  "onEventDuration(\"load\", 1500L)",
                  "onEventDuration(\"load\", \"map\", -2L)",
                  "onEventDuration(\"long\", 2147483647L)",
              }),
        TakeHostCalls());
    // The functions return the texts they were given, and OnEventDuration leaves its number out of
    // the results.
    EXPECT_EQ((Calls {
                  "OnEvent(\"level\")",
                  "OnEvent(\"level\", \"5\")",
                  "OnEvent(\"level\", \"6\")",
                  "OnEventBegin(\"fight\")",
                  "OnEventEnd(\"fight\")",
                  "OnKVEventBegin(\"shop\", \"item\", \"sword\")",
                  "OnKVEventEnd(\"shop\", \"item\")",
                  "OnEventDuration(\"load\")",
                  "OnEventDuration(\"load\", \"map\")",
                  "OnEventDuration(\"long\")",
              }),
        TakeScriptCalls());
}

// A call that fails its argument check raises in the script and reaches no host.
TEST_F(ScriptHost, AnalyticsCallsWithBadArgumentsReachNoHost)
{
    // pcall turns each raised error into a false and a message, so the chunk goes on to the next
    // call. The four mistakes are a table in place of a text, a missing self argument, one
    // argument too many and a table in place of a number.
    ASSERT_EQ("", RunScript(R"lua(
        RecordCall("table", pcall(CUMengAgent.OnEvent, CUMengAgent, {}))
        RecordCall("dot", pcall(CUMengAgent.OnEventBegin, "fight"))
        RecordCall("surplus", pcall(CUMengAgent.OnKVEventEnd, CUMengAgent, "shop", "item", "more"))
        RecordCall("duration", pcall(CUMengAgent.OnEventDuration, CUMengAgent, "load", {}))
    )lua"));
    const Calls calls = TakeScriptCalls();
    // This has to be a fatal check, because the loop below uses the same index for the four names.
    ASSERT_EQ(4u, calls.size());
    // The names stand in the order of the calls in the chunk, so each error is matched to the
    // function that raised it.
    const char* const names[] = { "OnEvent", "OnEventBegin", "OnKVEventEnd", "OnEventDuration" };
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_NE(std::string::npos, calls[i].find("(false, \"")) << calls[i];
        EXPECT_NE(std::string::npos, calls[i].find(std::string("error in function '") + names[i] + "'"))
            << calls[i];
    }
    EXPECT_EQ(Calls {}, TakeHostCalls());
}

TEST_F(ScriptHost, ReflectEventsFiredByScriptsReachTheirHostMethods)
{
    // The constructor returns the record and also its text, so the extra parentheses cut the
    // result down to the record alone before it is passed to FireEvent. The 0.7 is cut to the
    // integer 0 and therefore releases the screen. The record built without arguments carries no
    // event that a handler takes, so it answers false and adds no host call.
    ASSERT_EQ("", RunScript(R"lua(
        local reflect = CReflectSystem:GetSingleton()
        RecordCall("login", reflect:FireEvent((QoReflectEvtArgs(REFLECT_EVENT_LOGIN, 0, 0, "server-1"))))
        RecordCall("pay", reflect:FireEvent((QoReflectEvtArgs:new_local(REFLECT_EVENT_PAY, 3, 4, "order-7"))))
        RecordCall("keep", reflect:FireEvent(QoReflectEvtArgs(REFLECT_EVENT_KEEP_SCREEN_ON, 1)))
        RecordCall("release", reflect:FireEvent(QoReflectEvtArgs(REFLECT_EVENT_KEEP_SCREEN_ON, 0.7)))
        RecordCall("network", reflect:FireEvent(QoReflectEvtArgs(REFLECT_EVENT_CHECK_NETWORK, 1, 2)))
        RecordCall("logout", reflect:FireEvent(QoReflectEvtArgs(REFLECT_EVENT_LOGOUT)))
        RecordCall("empty", reflect:FireEvent(QoReflectEvtArgs(REFLECT_EVENT_LOGIN)))
        RecordCall("unhandled", reflect:FireEvent(QoReflectEvtArgs()))
    )lua"));
    EXPECT_EQ((Calls {
                  "doLogin(\"server-1\")",
                  "doProcPay(\"order-7\")",
                  "doProcKeepScreenOn(true)",
                  "doProcKeepScreenOn(false)",
                  "doProcCheckNetwork()",
                  "doLogout()",
                  "doLogin(\"\")",
              }),
        TakeHostCalls());
    EXPECT_EQ((Calls { "login(true)", "pay(true)", "keep(true)", "release(true)", "network(true)",
                  "logout(true)", "empty(true)", "unhandled(false)" }),
        TakeScriptCalls());
}

// The host handlers take the record their event needs: a plain event record,
// or a reflect record for an edit event, is refused before the host is asked.
TEST_F(ScriptHost, AReflectRecordOfTheWrongKindReachesNoHost)
{
    LogCapture log;
    // Both records name an event that does have a handler, but neither has the type that handler
    // needs. Assigning to a single local drops the text that new_local returns as well.
    ASSERT_EQ("", RunScript(R"lua(
        local reflect = CReflectSystem:GetSingleton()
        RecordCall("plain", reflect:FireEvent(QoEvtArgs(REFLECT_EVENT_LOGIN)))
        local focus = QoReflectEvtArgs:new_local(REFLECT_EVENT_FOUCSVIEW_CHANGED, 1, 2, "box")
        RecordCall("edit", reflect:FireEvent(focus))
    )lua"));
    // The refusal is an ordinary false, not a Lua error, so a script has to look at the result to
    // notice it.
    EXPECT_EQ((Calls { "plain(false)", "edit(false)" }), TakeScriptCalls());
    EXPECT_EQ(Calls {}, TakeHostCalls());
    EXPECT_TRUE(log.Contains("*ASSERT(NULL != real) in "));
}

// The edit-box notices are accepted and dropped: true, and nothing for the host.
TEST_F(ScriptHost, EditNoticesAnswerTrueAndReachNoHost)
{
    // Here the handlers are called directly and not through FireEvent, and the same kind of focus
    // record that FireEvent refuses is answered with true. The binding still checks argument
    // types, so a plain table raises an error.
    ASSERT_EQ("", RunScript(R"lua(
        local reflect = CReflectSystem:GetSingleton()
        local focus = QoReflectEvtArgs:new_local(REFLECT_EVENT_FOUCSVIEW_CHANGED, 1, 2, "name box")
        RecordCall("focus", reflect:OnProcEditFoucs(focus))
        RecordCall("position", reflect:OnProcEditChgPos(QoEvtArgs(REFLECT_EVENT_EDIT_CHG_POS)))
        RecordCall("bad", pcall(reflect.OnProcEditChgPos, reflect, {}))
    )lua"));
    const Calls calls = TakeScriptCalls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("focus(true)", calls[0]);
    EXPECT_EQ("position(true)", calls[1]);
    // Only the start of the record and the function name are compared; the rest of the error
    // message is left open.
    EXPECT_NE(std::string::npos, calls[2].find("bad(false, \"")) << calls[2];
    EXPECT_NE(std::string::npos, calls[2].find("error in function 'OnProcEditChgPos'")) << calls[2];
    EXPECT_EQ(Calls {}, TakeHostCalls());
}

using ScriptWithSimulatedSdk = SimulatedSdkTest;

// The demo's login: the script asks, the SDK answers on the host's next
// drain, and the answer reaches the script's OnLogin on the next step.
TEST_F(ScriptWithSimulatedSdk, AScriptsLoginRequestIsAnsweredThroughOnLogin)
{
    // new_local gives back the record and its text; the text is recorded next to the answer of
    // FireEvent to show that it came through unchanged.
    ASSERT_EQ("", RunScript(R"lua(
        local request, text = QoReflectEvtArgs:new_local(REFLECT_EVENT_LOGIN, 0, 0, "demo-account")
        RecordCall("FireEvent", CReflectSystem:GetSingleton():FireEvent(request), text)
    )lua"));
    EXPECT_EQ((Calls { "FireEvent(true, \"demo-account\")" }), TakeScriptCalls());
    // Exactly one answer is waiting, the one to this login request.
    EXPECT_EQ(1, DrainHostReplies());
    // Draining only hands the answer to the runtime, where it is queued; the script must not hear
    // of it before the process step.
    EXPECT_EQ(Calls {}, TakeScriptCalls());
    Step();
    // The account name comes from the simulated SDK, not from the "demo-account" text of the
    // request.
    EXPECT_EQ((Calls { "OnLogin(0, \"desktop-user\")" }), TakeScriptCalls());
}

// Sets (or, for null, clears) a Java system property.
void SetJavaProperty(const char* szName, const char* szValue)
{
    JNIEnv* env = Env();
    jclass system = env->FindClass("java/lang/System");
    ASSERT_NE(nullptr, system);
    jstring name = env->NewStringUTF(szName);
    if (szValue) {
        jmethodID set = env->GetStaticMethodID(
            system, "setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
        jstring value = env->NewStringUTF(szValue);
        // setProperty returns the previous value as a new local reference, which is released at
        // once so that repeated calls do not pile up references.
        env->DeleteLocalRef(env->CallStaticObjectMethod(system, set, name, value));
        env->DeleteLocalRef(value);
    } else {
        // System.setProperty does not accept a null value, so unsetting needs a method of its own.
        jmethodID clear
            = env->GetStaticMethodID(system, "clearProperty", "(Ljava/lang/String;)Ljava/lang/String;");
        env->DeleteLocalRef(env->CallStaticObjectMethod(system, clear, name));
    }
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(system);
    EXPECT_FALSE(env->ExceptionCheck());
}

// The desktop host's android.opengl.ETC1Util answers from the property
// qo.etc1, as Boolean.getBoolean reads it.
TEST_F(ScriptHost, Etc1SupportIsTheHostsAnswer)
{
    // Boolean.getBoolean accepts only the word "true", in upper or lower case, so "1" counts as
    // false, as does an unset property. The null row comes last and thereby leaves the property
    // cleared after the test.
    const struct {
        const char* szProperty;
        const char* szCall;
    } cases[] = {
        { "true", "etc1(true)" },
        { "TRUE", "etc1(true)" },
        { "false", "etc1(false)" },
        { "1", "etc1(false)" },
        { nullptr, "etc1(false)" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.szProperty ? test.szProperty : "(unset)");
        ASSERT_NO_FATAL_FAILURE(SetJavaProperty("qo.etc1", test.szProperty));
        // The script asks again for each value, and the answer has to change from true to false
        // between rows, so a result remembered from the first call would fail here.
        ASSERT_EQ("", RunScript("RecordCall('etc1', CheckDeviceIsSupportETC1())"));
        EXPECT_EQ(Calls { test.szCall }, TakeScriptCalls());
    }
    // The question goes to ETC1Util and not to the recorded host methods, so the recorder must
    // stay empty.
    EXPECT_EQ(Calls {}, TakeHostCalls());
}

} // namespace
} // namespace jnitest
