// The channel as the network's listener, called as the network calls it during
// Process, with the real Lua host: each event becomes one call of its script
// global, damaged units become check lines, a raising _G or a missing host
// stops nothing. And the channel's own life: Init makes the network and the
// HTTP service, the destructor releases whichever of them is left.
#include "GameNet/NetMgr.h"
#include "IQoHttp.h"
#include "IQoNetwork.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "LuaCallRecorder.h"
#include "LuaHost.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace {

const char kPath[] = "EnvShell/GameNet/NetMgr";

std::string Be32(uint32_t value)
{
    return { static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
        static_cast<char>(value) };
}

std::vector<char> FrameOf(const std::string& payload)
{
    std::vector<char> frame;
    EXPECT_TRUE(CNetMgr::BuildFrame(payload, frame));
    return frame;
}

std::vector<char> Bytes(const std::string& text)
{
    return std::vector<char>(text.begin(), text.end());
}

const char kRecordAll[] = "RecordCallsTo({ 'OnNetworkConnect', 'OnNetworkRead', 'OnNetworkClosed', "
                          "'OnHttpRespose', 'OnHttpError' })";

class NetMgrListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host = std::make_unique<LuaHost>();
        ASSERT_TRUE(m_host->Ready());
        ASSERT_EQ("", RunLuaChunk(State(), kLuaCallRecorder));
    }

    lua_State* State() const { return m_host->State(); }
    std::vector<std::string> Calls() { return TakeLuaCalls(State()); }

    std::unique_ptr<LuaHost> m_host;
    CNetMgr m_channel;
};

TEST_F(NetMgrListenerTest, EachEventCallsItsScriptGlobal)
{
    ASSERT_EQ("", RunLuaChunk(State(), kRecordAll));
    LogCapture log;
    m_channel.OnNetworkConnected(1, true);
    m_channel.OnNetworkConnected(1, false);
    m_channel.OnNetworkRead(1, FrameOf(std::string("a\0\x80\xff", 4)));
    m_channel.OnNetworkClosed(1);
    m_channel.OnHttpRespose(4294967295u, Bytes(std::string("body\0end", 8)));
    m_channel.OnHttpRespose(1, {});
    m_channel.OnHttpError(2147483648u, 5);
    EXPECT_EQ(Calls(),
        (std::vector<std::string> { "OnNetworkConnect(true)", "OnNetworkConnect(false)",
            std::string("OnNetworkRead(\"a\\0\x80\xff\")"), "OnNetworkClosed()",
            "OnHttpRespose(4294967295, \"body\\0end\")", "OnHttpRespose(1, \"\")",
            "OnHttpError(2147483648, 5)" }));
    EXPECT_EQ(m_host->BaseTop(), lua_gettop(State()));
    EXPECT_TRUE(log.Lines().empty());
}

// Only socket 1 is the channel's.
TEST_F(NetMgrListenerTest, OtherSocketsReachNoScript)
{
    ASSERT_EQ("", RunLuaChunk(State(), kRecordAll));
    LogCapture log;
    for (int nSockId : { 0, 2, -1 }) {
        m_channel.OnNetworkConnected(nSockId, true);
        m_channel.OnNetworkRead(nSockId, FrameOf("abc"));
        m_channel.OnNetworkRead(nSockId, Bytes("\xff\xff"));
        m_channel.OnNetworkClosed(nSockId);
    }
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(log.Lines().empty());
}

// A damaged frame writes the check line of the check it failed, with the
// channel's path; a text writes nothing. Neither reaches the scripts.
TEST_F(NetMgrListenerTest, DroppedUnitsWriteTheirCheckLine)
{
    ASSERT_EQ("", RunLuaChunk(State(), kRecordAll));
    std::vector<char> badHash = FrameOf("abc");
    badHash.back() = static_cast<char>(badHash.back() ^ 0x40);
    const std::string id = "\xff\xff\xff\xff";
    const struct {
        const char* szName;
        std::vector<char> unit;
        const char* szCheck;
    } cases[] = {
        { "two bytes", Bytes("\xff\xff"), "sizeof(PACKET_ID) <= rBuffer.size()" },
        { "six bytes", Bytes(id + "ab"), "sizeof(PACKET_ID) + sizeof(HEAD_SIZE_TYPE) <= rBuffer.size()" },
        { "size 9 in 15 bytes", Bytes(id + Be32(9) + "abcdefg"),
            "size + sizeof(PACKET_ID) + sizeof(HASH_RET_TYPE) == rBuffer.size()" },
        { "size 2", Bytes(id + Be32(2) + "hh"), "!data.empty()" },
        { "size 4", FrameOf(""), "!data.empty()" },
        { "wrong hash", badHash, "hash == BPHash(data)" },
        { "text", Bytes(std::string("hello\0", 6)), nullptr },
    };
    for (const auto& c : cases) {
        LogCapture log;
        m_channel.OnNetworkRead(1, c.unit);
        if (c.szCheck) {
            EXPECT_EQ(1u, CountLinesLike(log, CheckLine(c.szCheck, kPath))) << c.szName;
            EXPECT_EQ(1u, log.Lines().size()) << c.szName;
        } else {
            EXPECT_TRUE(log.Lines().empty()) << c.szName;
        }
    }
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(m_host->BaseTop(), lua_gettop(State()));
}

// A strict-globals _G that raises for every missing name: each event's call
// fails like a script error (logged), nothing escapes into native code and
// the stack stays as it was. A global that exists is still called.
TEST_F(NetMgrListenerTest, ARaisingGlobalTableStopsNothing)
{
    ASSERT_EQ("", RunLuaChunk(State(), "setmetatable(_G, { __index = function() error('x') end })"));
    const std::vector<std::pair<const char*, std::function<void()>>> events = {
        { "connect", [&] { m_channel.OnNetworkConnected(1, true); } },
        { "read", [&] { m_channel.OnNetworkRead(1, FrameOf("abc")); } },
        { "closed", [&] { m_channel.OnNetworkClosed(1); } },
        { "response", [&] { m_channel.OnHttpRespose(3, Bytes("body")); } },
        { "error", [&] { m_channel.OnHttpError(3, 8); } },
    };
    for (const auto& event : events) {
        LogCapture log;
        event.second();
        ASSERT_EQ(1u, log.Lines().size()) << event.first;
        EXPECT_NE(std::string::npos, log.Lines()[0].find("attempt to call a nil value")) << event.first;
        EXPECT_EQ(m_host->BaseTop(), lua_gettop(State())) << event.first;
    }
    ASSERT_EQ("",
        RunLuaChunk(State(), "rawset(_G, 'OnNetworkRead', function(m) RecordCall('OnNetworkRead', m) end)"));
    m_channel.OnNetworkRead(1, FrameOf("after"));
    EXPECT_EQ(Calls(), (std::vector<std::string> { "OnNetworkRead(\"after\")" }));
}

// Without a script host each event writes the accessor's assertion line and
// calls nothing; a damaged frame still writes its own check line.
TEST(NetMgrWithoutHost, EventsWriteTheMissingHostLine)
{
    CNetMgr channel;
    const std::vector<std::pair<const char*, std::function<void()>>> events = {
        { "connect", [&] { channel.OnNetworkConnected(1, false); } },
        { "read", [&] { channel.OnNetworkRead(1, FrameOf("abc")); } },
        { "closed", [&] { channel.OnNetworkClosed(1); } },
        { "response", [&] { channel.OnHttpRespose(1, Bytes("body")); } },
        { "error", [&] { channel.OnHttpError(1, 4); } },
    };
    for (const auto& event : events) {
        LogCapture log;
        event.second();
        EXPECT_EQ(1u, CountLinesLike(log, kSingletonMissing)) << event.first;
        EXPECT_EQ(1u, log.Lines().size()) << event.first;
    }
    LogCapture log;
    channel.OnNetworkRead(1, FrameOf(""));
    EXPECT_EQ(1u, CountLinesLike(log, CheckLine("!data.empty()", kPath)));
    EXPECT_EQ(1u, log.Lines().size());
}

// Init makes both services, its thread included; the destructor takes both
// away, also when a script released the HTTP service first, without a line.
TEST(NetMgrLife, InitMakesTheServicesAndTheDestructorReleasesWhatIsLeft)
{
    for (const bool bHttpReleasedFirst : { false, true }) {
        SCOPED_TRACE(bHttpReleasedFirst);
        LogCapture log;
        {
            CNetMgr channel;
            ASSERT_TRUE(channel.Init());
            EXPECT_NE(nullptr, IQoNetwork::GetInstance());
            EXPECT_EQ(&channel, static_cast<CNetMgr*>(IQoNetwork::GetInstance()->GetListener()));
            EXPECT_NE(nullptr, IQoHttp::GetInstance());
            EXPECT_FALSE(channel.IsReady());
            if (bHttpReleasedFirst)
                IQoHttp::ReleaseInstance();
            channel.Process();
        }
        EXPECT_EQ(nullptr, IQoNetwork::GetInstance());
        EXPECT_EQ(nullptr, IQoHttp::GetInstance());
        EXPECT_TRUE(log.Lines().empty());
    }
}

// Without a network every operation answers as a channel that is not
// connected.
TEST(NetMgrLife, WithoutANetworkNothingIsSentOrConnected)
{
    CNetMgr channel;
    LogCapture log;
    EXPECT_FALSE(channel.Connect("127.0.0.1", 9));
    EXPECT_FALSE(channel.IsReady());
    EXPECT_FALSE(channel.SendMsg("abc"));
    EXPECT_FALSE(channel.Disconnect());
    channel.Process();
    channel.Reset();
    unsigned received = 7;
    unsigned sent = 7;
    channel.GetThruput(received, sent);
    EXPECT_EQ(0u, received);
    EXPECT_EQ(0u, sent);
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
