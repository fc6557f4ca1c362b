// Scripts on the game channel the boot made, against our game-server peer on
// loopback: what a script sends is on the wire byte for byte, what the server
// sends reaches the script globals through the root's process step, damaged
// frames are dropped with their check lines while the connection stays, and
// the HTTP results of the same step reach "OnHttpRespose" and "OnHttpError".
// Peers start inside each test, before its first connect.
#include "EnvRoot.h"
#include "GamePeer.h"
#include "HttpPeer.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "LoopbackSocket.h"
#include "LuaCallRecorder.h"
#include "ScriptEnvFixture.h"
#include "TempDir.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace {

const char kPath[] = "EnvShell/GameNet/NetMgr";

class ChannelScriptTest : public ScriptEnvFixture {
protected:
    void SetUp() override
    {
        ScriptEnvFixture::SetUp();
        ASSERT_EQ("", Run(kLuaCallRecorder));
        // The root's step calls the scripts' own "OnProcess" first.
        ASSERT_EQ("",
            Run("function OnProcess() end\n"
                "RecordCallsTo({ 'OnNetworkConnect', 'OnNetworkRead', 'OnNetworkClosed', 'OnHttpRespose', "
                "'OnHttpError' })"));
    }

    // One step of the main loop: the scripts' step, then the channel's.
    std::vector<std::string> Step()
    {
        CEnvRoot::GetSingleton()->OnProcess();
        return TakeLuaCalls(State());
    }

    // Steps until a step brings calls; those calls. A guard against a hang,
    // not a measure: the events arrive within milliseconds.
    std::vector<std::string> StepUntilCalled()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<std::string> calls = Step();
            if (!calls.empty())
                return calls;
            std::this_thread::yield();
        }
        ADD_FAILURE() << "no script call within 30 s";
        return {};
    }

    // Connects the channel from a script and steps until the outcome.
    std::vector<std::string> ScriptConnect(int port)
    {
        const std::string script = "local ok, host = CNetMgr:GetSingleton():Connect('127.0.0.1', "
            + std::to_string(port) + ")\nassert(ok == true and host == '127.0.0.1')";
        EXPECT_EQ("", Run(script));
        return StepUntilCalled();
    }

    void Connected(GamePeer& peer)
    {
        ASSERT_TRUE(peer.Ok()) << peer.Failure();
        ASSERT_EQ(ScriptConnect(peer.Port()), std::vector<std::string> { "OnNetworkConnect(true)" });
        ASSERT_EQ("ok 1", peer.Command("wait 1"));
    }
};

std::string Quoted(const std::string& bytes)
{
    std::string text = "\"";
    for (char c : bytes)
        text += c == '\0' ? std::string("\\0") : std::string(1, c);
    return text + "\"";
}

TEST_F(ChannelScriptTest, SendMsgPutsExactlyTheFrameOnTheWire)
{
    GamePeer peer;
    Connected(peer);
    ASSERT_EQ("ok", peer.Command("echo off"));
    EXPECT_EQ("",
        Run("local ok, text = CNetMgr:GetSingleton():SendMsg('abc')\n"
            "assert(ok == true and text == 'abc')"));
    EXPECT_EQ("ok", peer.Command("wait-received 1 15"));
    EXPECT_EQ("ok ffffffff0000000761626300187163", peer.Command("received 1"));
}

// Zero bytes and bytes above 0x7F go out whole through "CNetMgrSendMsg" (the
// peer echoes the frame) and come in whole through "OnNetworkRead".
TEST_F(ChannelScriptTest, BytesTravelWholeBothWays)
{
    GamePeer peer;
    Connected(peer);
    const std::string payload("\0a\x7f\x80\xff\0z", 7);
    EXPECT_EQ("",
        Run("local ok, echoed = CNetMgrSendMsg(CNetMgr:GetSingleton(), '\\0a\\127\\128\\255\\0z')\n"
            "assert(ok == true and echoed == '', tostring(echoed))"));
    EXPECT_EQ(StepUntilCalled(), std::vector<std::string> { "OnNetworkRead(" + Quoted(payload) + ")" });
    EXPECT_EQ("ok " + GamePeer::Hex(GamePeer::Frame(payload)), peer.Command("received 1"));

    ASSERT_EQ("ok", peer.Command("frame 1 " + GamePeer::Hex(std::string("\xff\0\x01\x80", 4))));
    EXPECT_EQ(StepUntilCalled(),
        std::vector<std::string> { "OnNetworkRead(" + Quoted(std::string("\xff\0\x01\x80", 4)) + ")" });
}

// Two frames in one segment: one "OnNetworkRead" per step, in order.
TEST_F(ChannelScriptTest, FramesOfOneSegmentArriveOnePerStep)
{
    GamePeer peer;
    Connected(peer);
    ASSERT_EQ("ok", peer.Command("frames 1 " + GamePeer::Hex("first") + " " + GamePeer::Hex("second")));
    EXPECT_EQ(StepUntilCalled(), std::vector<std::string> { "OnNetworkRead(\"first\")" });
    EXPECT_EQ(StepUntilCalled(), std::vector<std::string> { "OnNetworkRead(\"second\")" });
}

// A corrupted hash field drops that frame with its check line; the intact
// copy behind it on the same connection is delivered.
TEST_F(ChannelScriptTest, AWrongHashIsDroppedAndTheNextFrameDelivered)
{
    GamePeer peer;
    Connected(peer);
    LogCapture log;
    ASSERT_EQ("ok", peer.Command("badhash 1 " + GamePeer::Hex("hello")));
    EXPECT_EQ(StepUntilCalled(), std::vector<std::string> { "OnNetworkRead(\"hello\")" });
    EXPECT_EQ(1u, CountLinesLike(log, CheckLine("hash == BPHash(data)", kPath)));
    EXPECT_EQ(1u, log.Lines().size());
}

// Size fields 0 to 4 leave no payload: each unit is dropped with
// "!data.empty()" and the connection carries the next frame.
TEST_F(ChannelScriptTest, FramesWithoutPayloadAreDropped)
{
    GamePeer peer;
    Connected(peer);
    for (int size = 0; size <= 4; ++size) {
        SCOPED_TRACE(size);
        LogCapture log;
        ASSERT_EQ("ok", peer.Command("size 1 " + std::to_string(size)));
        ASSERT_EQ("ok", peer.Command("frame 1 " + GamePeer::Hex("next")));
        EXPECT_EQ(StepUntilCalled(), std::vector<std::string> { "OnNetworkRead(\"next\")" });
        EXPECT_EQ(1u, CountLinesLike(log, CheckLine("!data.empty()", kPath)));
        EXPECT_EQ(1u, log.Lines().size());
    }
}

// A zero-terminated text is cut from the stream and reaches no script.
TEST_F(ChannelScriptTest, AZeroTerminatedTextIsConsumedSilently)
{
    GamePeer peer;
    Connected(peer);
    LogCapture log;
    ASSERT_EQ("ok", peer.Command("text 1 server notice"));
    ASSERT_EQ("ok", peer.Command("frame 1 " + GamePeer::Hex("after")));
    EXPECT_EQ(StepUntilCalled(), std::vector<std::string> { "OnNetworkRead(\"after\")" });
    EXPECT_TRUE(log.Lines().empty());
}

// A refused connect reports false once; the socket stays registered, so a
// second Connect fails until the script disconnects.
TEST_F(ChannelScriptTest, ARefusedConnectReportsFalseUntilDisconnected)
{
    const BoundSocket refusing(-1);
    ASSERT_NE(0, refusing.Port());
    EXPECT_EQ(ScriptConnect(refusing.Port()), std::vector<std::string> { "OnNetworkConnect(false)" });
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Step().empty());
    {
        LogCapture log;
        EXPECT_EQ("",
            Run("local ok = CNetMgr:GetSingleton():Connect('127.0.0.1', " + std::to_string(refusing.Port())
                + ")\nassert(ok == false)"));
        EXPECT_TRUE(
            HasLineLike(log, CheckLine("NULL == this->GetSocketById( nSockId )", "QoNet/src/QoNetwork")))
            << ::testing::PrintToString(log.Lines());
    }
    EXPECT_EQ("", Run("assert(select('#', CNetMgr:GetSingleton():Disconnect()) == 0)"));
    EXPECT_EQ(ScriptConnect(refusing.Port()), std::vector<std::string> { "OnNetworkConnect(false)" });
}

// An explicit Disconnect is never followed by "OnNetworkClosed", also when
// the server had frames on their way.
TEST_F(ChannelScriptTest, NoClosedEventFollowsDisconnect)
{
    GamePeer peer;
    Connected(peer);
    ASSERT_EQ("ok", peer.Command("burst 1 20"));
    ASSERT_EQ("ok", peer.Command("drained 1"));
    EXPECT_EQ("", Run("CNetMgr:GetSingleton():Disconnect()"));
    EXPECT_EQ("ok", peer.Command("wait-closed 1"));
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(Step().empty());
    EXPECT_EQ("", Run("assert(CNetMgr:GetSingleton():SendMsg('late') == false)"));
}

// A size field the channel cannot accept (above the unit limit, or wrapping
// in 32 bits) resets the connection: the scripts get "OnNetworkClosed".
TEST_F(ChannelScriptTest, AnIllegalSizeClosesTheConnection)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    int connection = 0;
    for (const char* size : { "0x7FFFFFF8", "0xFFFFFFF8" }) {
        SCOPED_TRACE(size);
        ++connection;
        const std::string number = std::to_string(connection);
        ASSERT_EQ(ScriptConnect(peer.Port()), std::vector<std::string> { "OnNetworkConnect(true)" });
        ASSERT_EQ("ok " + number, peer.Command("wait " + number));
        ASSERT_EQ("ok", peer.Command("size " + number + " " + size));
        EXPECT_EQ(StepUntilCalled(), std::vector<std::string> { "OnNetworkClosed()" });
        EXPECT_EQ("ok", peer.Command("wait-closed " + number));
        EXPECT_EQ("", Run("assert(CNetMgr:GetSingleton():SendMsg('gone') == false)"));
    }
}

// A _G whose __index raises (a strict-globals module) with no handler for the
// connect: that call fails like a script error, and the next event still
// reaches the handler the script does have.
TEST_F(ChannelScriptTest, ARaisingGlobalTableDoesNotBreakTheStep)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    ASSERT_EQ("", Run("OnNetworkConnect = nil\nsetmetatable(_G, { __index = function() error('x') end })"));
    LogCapture log;
    EXPECT_EQ(
        "", Run("assert(CNetMgr:GetSingleton():Connect('127.0.0.1', " + std::to_string(peer.Port()) + "))"));
    ASSERT_EQ("ok 1", peer.Command("wait 1"));
    ASSERT_EQ("ok", peer.Command("frame 1 " + GamePeer::Hex("still here")));
    EXPECT_EQ(StepUntilCalled(), std::vector<std::string> { "OnNetworkRead(\"still here\")" });
    EXPECT_TRUE(log.Contains("attempt to call a nil value"));
}

// Finished HTTP requests reach the scripts in the same step: the response
// with its request id and body, a failure with its id and code.
TEST_F(ChannelScriptTest, HttpResultsReachTheScripts)
{
    TempDir answers;
    const std::string body("hel\0lo!", 7);
    ASSERT_TRUE(WriteFileText(answers / "ok.http", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n" + body));
    HttpPeer http("raw", { answers / "ok.http" });
    ASSERT_TRUE(http.Ok()) << http.Failure();
    const BoundSocket refusing(-1);
    ASSERT_NE(0, refusing.Port());
    const std::string send = "local req = IQoHttp.Request()\n"
                             "req.strMethod = 'GET'\n"
                             "req.strHost = '127.0.0.1'\n"
                             "req.usPort = %d\n"
                             "assert(IQoHttp:GetInstance():SendRequest(req))\n"
                             "return req.uReqId";
    const auto sendTo = [&](int port) {
        std::string script = send;
        script.replace(script.find("%d"), 2, std::to_string(port));
        ASSERT_EQ("", Run("lastId = (function() " + script + " end)()"));
    };
    const auto lastId = [&] {
        lua_getglobal(State(), "lastId");
        const double id = lua_tonumber(State(), -1);
        lua_pop(State(), 1);
        char text[32];
        std::snprintf(text, sizeof(text), "%.14g", id);
        return std::string(text);
    };
    sendTo(http.Port());
    EXPECT_EQ(StepUntilCalled(),
        std::vector<std::string> { "OnHttpRespose(" + lastId() + ", " + Quoted(body) + ")" });
    sendTo(refusing.Port());
    EXPECT_EQ(StepUntilCalled(), std::vector<std::string> { "OnHttpError(" + lastId() + ", 5)" });
}

} // namespace
