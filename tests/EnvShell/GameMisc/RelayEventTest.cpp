// The host-event queue: delivery order, handlers before the scripts' defaults,
// and the defaults reaching the real Lua host.
#include "GameMisc/RelayEvent.h"

#include "GameScript/QoLua.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "LuaCallRecorder.h"
#include "LuaHost.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Script globals that record their calls, and a start module that defines
// OnLogin only once it is loaded.
const char* const kRecordingScript = R"(
RecordCallsTo({ "OnLogout", "OnKeyboardInput", "OnPackageUpdateFinish", "OnAPPItemBuyed",
    "OnDeviceToken", "StartIndicatorView", "StopIndicatorView", "OnServerLst", "OnEnterBackground",
    "OnEnterForeground", "CloseCallboard", "Transmit", "SetFBShareRst" })
function OnSysStartup() RecordCall("OnSysStartup") end
package.preload["HostAdapter"] = function()
    RecordCall("HostAdapter")
    function OnLogin(...) RecordCall("OnLogin", ...) end
    return true
end
)";

// Copies of what Record was handed, in delivery order. SetUp empties the vector because a global
// outlives the single test.
std::vector<QoRelayEvtArgs> g_seen;
// What Record returns: a non-zero answer keeps the event from the script default, while 0 lets it
// go on to the scripts.
int32_t g_answer = 0;

// Handler that stores a copy, so a record can still be examined after the queue has dropped it.
// The cast is to a reference, so arguments of another type throw std::bad_cast instead of being
// misread.
int32_t Record(QoEvtArgs& rArgs)
{
    g_seen.push_back(dynamic_cast<QoRelayEvtArgs&>(rArgs));
    return g_answer;
}

// Takes id 1 and queues a logout while the queue is being drained.
int32_t QueueLogout(QoEvtArgs&)
{
    // Goes through the singleton because a plain function has no access to the fixture's m_relay.
    // The record joins the queue that OnProcess is emptying at that moment.
    CRelayEvent::GetSingleton()->OnRelayEvent(QoRelayEvtArgs(RELAY_EVENT_LOGOUT, 0, 0, ""));
    return 1;
}

// Gives each test a new relay singleton, so handlers registered by one test cannot answer in the
// next. TearDown runs before the members are destroyed, so the relay is gone before the Lua host
// it calls into.
class RelayEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen.clear();
        g_answer = 0;
        // A fatal failure here makes gtest skip the test body, so no test runs with a null
        // m_relay.
        ASSERT_TRUE(CRelayEvent::CreateSingleton());
        m_relay = CRelayEvent::GetSingleton();
    }
    void TearDown() override { CRelayEvent::ReleaseSingleton(); }

    // Called by the tests that need scripts; the others run without a Lua host. The recorder chunk
    // has to run first, because kRecordingScript calls RecordCallsTo and RecordCall. It returns
    // void, as the ASSERT macros require.
    void StartScripts()
    {
        m_host = std::make_unique<LuaHost>();
        ASSERT_TRUE(m_host->Ready());
        ASSERT_EQ("", m_host->Run(kLuaCallRecorder));
        ASSERT_EQ("", m_host->Run(kRecordingScript));
    }
    // Needs StartScripts first, since m_host is null until then.
    Calls TakeCalls() { return TakeLuaCalls(m_host->State()); }

    CRelayEvent* m_relay = nullptr;
    std::unique_ptr<LuaHost> m_host;
};

TEST_F(RelayEventTest, HandlersReceiveCopiesInArrivalOrder)
{
    g_answer = 1;
    // Record is registered for ids 1 to 3 only, so the three events below are seen only if their
    // ids lie in that range.
    for (int id = 1; id <= 3; ++id)
        ASSERT_EQ(1, m_relay->RegisterEvent(id, QoEvtGlobalFuncObj(&Record)));
    QoRelayEvtArgs login(RELAY_EVENT_LOGIN, 7, 0, "data");
    EXPECT_EQ(1, m_relay->OnRelayEvent(login));
    // The caller's object changes while its record is still waiting. The handler must later see
    // "data", which shows that the queue holds its own copy.
    login.strParam = "changed after queueing";
    m_relay->OnRelayEvent(QoRelayEvtArgs(RELAY_EVENT_INPUT, 1, 420, ""));
    m_relay->OnRelayEvent(QoRelayEvtArgs(RELAY_EVENT_LOGOUT, 0, 0, ""));
    // Queueing alone runs no handler; delivery waits for OnProcess.
    EXPECT_TRUE(g_seen.empty());

    EXPECT_EQ(1, m_relay->OnProcess());
    ASSERT_EQ(3u, g_seen.size());
    EXPECT_EQ(RELAY_EVENT_LOGIN, g_seen[0].GetEvtType());
    EXPECT_EQ(7, g_seen[0].nParam1);
    EXPECT_EQ("data", g_seen[0].strParam);
    EXPECT_EQ(RELAY_EVENT_INPUT, g_seen[1].GetEvtType());
    EXPECT_EQ(1, g_seen[1].nParam1);
    EXPECT_EQ(420, g_seen[1].nParam2);
    EXPECT_EQ(RELAY_EVENT_LOGOUT, g_seen[2].GetEvtType());
    EXPECT_EQ(0u, m_relay->GetQueuedCount());

    // A second pass finds an empty queue, so the count stays at 3 and nothing is delivered twice.
    m_relay->OnProcess();
    EXPECT_EQ(3u, g_seen.size());
}

TEST_F(RelayEventTest, EachIdReachesItsDefaultScriptCallback)
{
    StartScripts();
    // Each row pairs a record with the script calls it must cause. The rows share one Lua state
    // and their order matters: OnLogin exists only after the autopatch row with 0 has loaded
    // HostAdapter, so the login row comes last. For input (1, 420) the script receives 420, not
    // the leading 1.
    const std::vector<std::pair<QoRelayEvtArgs, Calls>> cases = {
        { QoRelayEvtArgs(RELAY_EVENT_LOGOUT, 0, 0, ""), { "OnLogout()" } },
        { QoRelayEvtArgs(RELAY_EVENT_INPUT, 1, 420, ""), { "OnKeyboardInput(420)" } },
        { QoRelayEvtArgs(RELAY_EVENT_INPUT, 0, 0, ""), { "OnKeyboardInput(0)" } },
        { QoRelayEvtArgs(RELAY_EVENT_AUTOPATCH, 3, 0, ""), { "OnPackageUpdateFinish()" } },
        { QoRelayEvtArgs(RELAY_EVENT_APP_BUYED, 0, 0, "order-9"), { "OnAPPItemBuyed(\"order-9\")" } },
        { QoRelayEvtArgs(RELAY_EVENT_DEVICE_TOKEN, DEVICE_TOKEN_REGISTER, 0, "dev"),
            { "OnDeviceToken(1, \"dev\")" } },
        { QoRelayEvtArgs(RELAY_EVENT_START_INDICATOR, 0, 0, ""), { "StartIndicatorView()" } },
        { QoRelayEvtArgs(RELAY_EVENT_STOP_INDICATOR, 0, 0, ""), { "StopIndicatorView()" } },
        { QoRelayEvtArgs(RELAY_EVENT_SERVER_LST, 0, 0, "s1|s2"), { "OnServerLst(\"s1|s2\")" } },
        { QoRelayEvtArgs(RELAY_EVENT_ENTER_BACKGROUND, 0, 0, ""), { "OnEnterBackground()" } },
        { QoRelayEvtArgs(RELAY_EVENT_ENTER_FOREGROUND, 0, 0, ""), { "OnEnterForeground()" } },
        { QoRelayEvtArgs(RELAY_EVENT_CLOSE_CALLBOARD, 0, 0, ""), { "CloseCallboard()" } },
        { QoRelayEvtArgs(RELAY_EVENT_TRANSMIT, 4, -5, "p"), { "Transmit(4, -5, \"p\")" } },
        { QoRelayEvtArgs(RELAY_EVENT_FB_SHARE_RST, 0, 0, "shared"), { "SetFBShareRst(\"shared\")" } },
        { QoRelayEvtArgs(RELAY_EVENT_AUTOPATCH, 0, 0, ""), { "HostAdapter()", "OnSysStartup()" } },
        { QoRelayEvtArgs(RELAY_EVENT_LOGIN, 2, 0, "who"), { "OnLogin(2, \"who\")" } },
    };
    // All rows go through one drain and are compared as one list, so a missing, extra or misplaced
    // call fails the test.
    Calls expected;
    for (const auto& entry : cases) {
        m_relay->OnRelayEvent(entry.first);
        expected.insert(expected.end(), entry.second.begin(), entry.second.end());
    }
    m_relay->OnProcess();
    EXPECT_EQ(expected, TakeCalls());
}

// The boot queues autopatch 0 before anything the host reports early.
TEST_F(RelayEventTest, LoginQueuedBeforeStartupArrivesAfterItInTheSameDrain)
{
    StartScripts();
    m_relay->OnRelayEvent(QoRelayEvtArgs(RELAY_EVENT_AUTOPATCH, 0, 0, ""));
    m_relay->OnRelayEvent(QoRelayEvtArgs(RELAY_EVENT_LOGIN, 0, 0, "early"));
    // One pass handles both records. Autopatch 0 loads HostAdapter, which defines OnLogin, and
    // only then is the login delivered; in the reverse order there would be no OnLogin to record
    // the call.
    m_relay->OnProcess();
    EXPECT_EQ((Calls { "HostAdapter()", "OnSysStartup()", "OnLogin(0, \"early\")" }), TakeCalls());
}

// The first parameter selects the path: 0 loads HostAdapter and calls OnSysStartup, while 3 calls
// only OnPackageUpdateFinish. Separate drains show that the second event does not repeat the
// startup.
TEST_F(RelayEventTest, AutopatchWithAResultDoesNotStartTheScriptsAgain)
{
    StartScripts();
    m_relay->OnRelayEvent(QoRelayEvtArgs(RELAY_EVENT_AUTOPATCH, 0, 0, ""));
    m_relay->OnProcess();
    m_relay->OnRelayEvent(QoRelayEvtArgs(RELAY_EVENT_AUTOPATCH, 3, 0, ""));
    m_relay->OnProcess();
    EXPECT_EQ((Calls { "HostAdapter()", "OnSysStartup()", "OnPackageUpdateFinish()" }), TakeCalls());
}

TEST_F(RelayEventTest, AHandlerAnsweringNonZeroTakesTheEventFromTheScripts)
{
    StartScripts();
    ASSERT_EQ(1, m_relay->RegisterEvent(RELAY_EVENT_APP_BUYED, QoEvtGlobalFuncObj(&Record)));
    g_answer = 1;
    m_relay->OnRelayEvent(QoRelayEvtArgs(RELAY_EVENT_APP_BUYED, 0, 0, "taken"));
    m_relay->OnProcess();
    EXPECT_EQ(Calls {}, TakeCalls());
    // With 0 the same handler still runs, but the default follows it. That is why g_seen ends with
    // both records while the scripts saw only "shared".
    g_answer = 0;
    m_relay->OnRelayEvent(QoRelayEvtArgs(RELAY_EVENT_APP_BUYED, 0, 0, "shared"));
    m_relay->OnProcess();
    EXPECT_EQ(Calls { "OnAPPItemBuyed(\"shared\")" }, TakeCalls());
    ASSERT_EQ(2u, g_seen.size());
    EXPECT_EQ("taken", g_seen[0].strParam);
    EXPECT_EQ("shared", g_seen[1].strParam);
}

// The queue starts as login, server list. The login handler appends a logout behind the list and
// answers 1, so OnLogin is not called. What remains is list, then logout, both delivered before
// OnProcess returns.
TEST_F(RelayEventTest, RecordsQueuedWhileDrainingAreDeliveredInTheSamePass)
{
    StartScripts();
    ASSERT_EQ(1, m_relay->RegisterEvent(RELAY_EVENT_LOGIN, QoEvtGlobalFuncObj(&QueueLogout)));
    m_relay->OnRelayEvent(QoRelayEvtArgs(RELAY_EVENT_LOGIN, 0, 0, ""));
    m_relay->OnRelayEvent(QoRelayEvtArgs(RELAY_EVENT_SERVER_LST, 0, 0, "list"));
    m_relay->OnProcess();
    EXPECT_EQ((Calls { "OnServerLst(\"list\")", "OnLogout()" }), TakeCalls());
    EXPECT_EQ(0u, m_relay->GetQueuedCount());
}

TEST_F(RelayEventTest, IdsWithoutADefaultAreDroppedUnlessAHandlerTakesThem)
{
    StartScripts();
    ASSERT_EQ(1, m_relay->RegisterEvent(15, QoEvtGlobalFuncObj(&Record)));
    LogCapture log;
    // Only 15 has a handler. Record answers 0 here, as SetUp left it, so 15 also goes on to the
    // default step and finds no script call there. The other ids, -1 included, vanish without a
    // log line.
    for (int id : { 0, 15, 16, -1 })
        m_relay->OnRelayEvent(QoRelayEvtArgs(id, 1, 2, "x"));
    m_relay->OnProcess();
    EXPECT_EQ(Calls {}, TakeCalls());
    ASSERT_EQ(1u, g_seen.size());
    EXPECT_EQ(15, g_seen[0].GetEvtType());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(RelayEventTest, WithoutAScriptHostTheDefaultIsSkippedWithTheSingletonLine)
{
    ASSERT_FALSE(CQoLua::HasSingleton());
    LogCapture log;
    m_relay->OnRelayEvent(QoRelayEvtArgs(RELAY_EVENT_LOGIN, 0, 0, ""));
    m_relay->OnRelayEvent(QoRelayEvtArgs(RELAY_EVENT_LOGOUT, 0, 0, ""));
    m_relay->OnProcess();
    // Two defaults are skipped, yet one line is expected for the whole drain. Both records still
    // leave the queue instead of waiting for a host.
    EXPECT_EQ(1u, CountLinesLike(log, kSingletonMissing));
    EXPECT_EQ(0u, m_relay->GetQueuedCount());
}

// FireEvent calls the handlers directly, without the queue, and passes their answer back
// unchanged, here 5. After OnDestory the handler no longer answers, so the result is 0 again.
TEST_F(RelayEventTest, FireEventWithoutHandlersAnswersZero)
{
    QoRelayEvtArgs args(RELAY_EVENT_LOGIN, 0, 0, "");
    EXPECT_EQ(0, m_relay->FireEvent(args));
    g_answer = 5;
    m_relay->RegisterEvent(RELAY_EVENT_LOGIN, QoEvtGlobalFuncObj(&Record));
    EXPECT_EQ(5, m_relay->FireEvent(args));
    m_relay->OnDestory();
    EXPECT_EQ(0, m_relay->FireEvent(args));
}

} // namespace
