// The relay's host-event operations on a booted root: the records they queue,
// the immediate ones reaching the scripts, the texture format choice and the
// touch entries.
#include "EnvRelay.h"
#include "EnvRoot.h"
#include "GameMisc/RelayEvent.h"
#include "GameMisc/TouchEvent.h"
#include "GameScript/QoLua.h"
#include "GameSystem/AndroidCpuUsage.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "LuaCallRecorder.h"
#include "QoUtil.h"
#include "ShellFixture.h"

#include <engine/Texture2D.h>
#include <functional>
#include <gtest/gtest.h>
#include <jni.h>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>

JNIEXPORT void JNICALL Java_com_kz_impt_RelayNative_OnTouchEvent(
    JNIEnv*, jclass, jint, jfloat, jfloat, jlong, jlong);
JNIEXPORT void JNICALL Java_com_kz_impt_RelayNative_OnScale(JNIEnv*, jclass, jfloat, jfloat, jlong, jfloat);
}

namespace {

const char* const kRootMissing = "*IF_NOT(NULL != &IEnvAdapter::GetInstance())* in Classes/EnvRelay, <N>";

using engine::Texture2D;

std::vector<QoRelayEvtArgs> g_records;

int32_t Take(QoEvtArgs& rArgs)
{
    g_records.push_back(dynamic_cast<QoRelayEvtArgs&>(rArgs));
    return 1;
}

class RelayOpsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        g_records.clear();
    }
    void TearDown() override
    {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
        if (AndroidCpuUsage* sampler = AndroidCpuUsage::GetInstance()) {
            sampler->SetProcPaths("", "");
            sampler->ResetSamples();
        }
        ShellTest::TearDown();
    }

    void Boot()
    {
        IEnvAdapter::EnvInfo info;
        info.strDocPath = Doc();
        ASSERT_TRUE(CEnvRelay::GetInstance()->InitEngine(info));
    }
    // The records the operations queued, taken by handlers before any script.
    std::vector<QoRelayEvtArgs> Drain()
    {
        CRelayEvent* queue = CRelayEvent::GetSingleton();
        for (int id = RELAY_EVENT_LOGIN; id <= RELAY_EVENT_FB_SHARE_RST; ++id)
            queue->RegisterEvent(id, QoEvtGlobalFuncObj(&Take));
        queue->OnProcess();
        return g_records;
    }
    std::string RunScript(const char* source)
    {
        lua_State* L = CQoLua::GetSingleton()->GetState();
        if (luaL_dostring(L, source) == 0)
            return "";
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    std::vector<std::string> ScriptCalls() { return TakeLuaCalls(CQoLua::GetSingleton()->GetState()); }
    CTouchEvent* TouchQueue()
    {
        return dynamic_cast<CTouchEvent*>(IEnvAdapter::GetInstance()->GetTouchEvtListener());
    }
};

TEST_F(RelayOpsTest, EachOperationQueuesItsRecord)
{
    Boot();
    CEnvRelay* relay = CEnvRelay::GetInstance();
    relay->OnLogin(-2, "login-data");
    relay->OnLogout();
    relay->OnkeyboardShow(true, 420);
    relay->OnAutoPatch(3);
    relay->OnPay("pay-data");
    relay->SetDeviceToken(DEVICE_TOKEN_RECEIVE, " token\r");
    relay->StartIndicatorView();
    relay->StopIndicatorView();
    relay->OnServerLst("servers");
    relay->OnApplicationEnterBackground();
    relay->OnApplicationEnterForeground();
    relay->CloseCallboard();
    relay->Transmit(8, -9, "payload");
    relay->OnFBShareRst("share");
    relay->OnkeyboardShow(false, 0);

    struct Expected {
        int32_t nType, nParam1, nParam2;
        const char* szText;
    };
    const Expected expected[] = {
        { 1, -2, 0, "login-data" },
        { 2, 0, 0, "" },
        { 3, 1, 420, "" },
        { 4, 3, 0, "" },
        { 5, 0, 0, "pay-data" },
        { 6, 3, 0, " token\r" },
        { 7, 0, 0, "" },
        { 8, 0, 0, "" },
        { 9, 0, 0, "servers" },
        { 10, 0, 0, "" },
        { 11, 0, 0, "" },
        { 12, 0, 0, "" },
        { 13, 8, -9, "payload" },
        { 14, 0, 0, "share" },
        { 3, 0, 0, "" },
    };
    const std::vector<QoRelayEvtArgs> records = Drain();
    ASSERT_EQ(std::size(expected), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].nType, records[i].GetEvtType());
        EXPECT_EQ(expected[i].nParam1, records[i].nParam1);
        EXPECT_EQ(expected[i].nParam2, records[i].nParam2);
        EXPECT_EQ(expected[i].szText, records[i].strParam);
    }
}

// The launch queues the autopatch that starts the scripts, then the device
// id as the host gave it: the root keeps a trimmed copy, the token does not.
TEST_F(RelayOpsTest, LaunchQueuesAutopatchThenTheUntrimmedDeviceId)
{
    ASSERT_TRUE(Launch());
    const std::vector<QoRelayEvtArgs> records = Drain();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(RELAY_EVENT_AUTOPATCH, records[0].GetEvtType());
    EXPECT_EQ(0, records[0].nParam1);
    EXPECT_EQ(RELAY_EVENT_DEVICE_TOKEN, records[1].GetEvtType());
    EXPECT_EQ(DEVICE_TOKEN_REGISTER, records[1].nParam1);
    EXPECT_EQ(0, records[1].nParam2);
    EXPECT_EQ(" device-1\r", records[1].strParam);
    EXPECT_EQ("device-1", CEnvRoot::GetSingleton()->GetUniqueId());
}

TEST_F(RelayOpsTest, ImmediateOperationsReachTheScriptsAtOnce)
{
    Boot();
    ASSERT_EQ("", RunScript(kLuaCallRecorder));
    ASSERT_EQ(
        "", RunScript("RecordCallsTo({ 'OnNetworkStatusChanged', 'OnMemoryLow', 'SetSdkFuncStatus' })"));
    CEnvRelay* relay = CEnvRelay::GetInstance();
    relay->OnNetworkStatusChanged(NETWORK_MOBILE, 7);
    relay->OnMemoryLow();
    relay->SetSdkFuncStatus("share", 1);
    EXPECT_EQ((std::vector<std::string> {
                  "OnNetworkStatusChanged(2, 7)", "OnMemoryLow(1)", "SetSdkFuncStatus(\"share\", 1)" }),
        ScriptCalls());

    relay->UpdateMemoryInfo(300, 0, 900, 0, 12.5f);
    const CQoUtil::MEM_INFO* mem = CQoUtil::GetSingleton()->GetCurrentMem();
    EXPECT_EQ(300u, mem->uMemUsed);
    EXPECT_EQ(900u, mem->uMemAvailble);
    EXPECT_FLOAT_EQ(12.5f, mem->fCpuUsage);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(RelayOpsTest, SixteenBitTexturesOnlyOnSmallDevicesWithEnoughFreeMemory)
{
    Boot();
    AndroidCpuUsage* sampler = AndroidCpuUsage::GetInstance();
    ASSERT_NE(nullptr, sampler);
    sampler->SetProcPaths(m_dir / "meminfo", "");
    struct Case {
        unsigned long ulTotalMB, ulFreeMB;
        Texture2D::PixelFormat eExpected;
    };
    const Case cases[] = {
        { 900, 300, Texture2D::PixelFormat::RGBA4444 },
        { 900, 100, Texture2D::PixelFormat::RGBA8888 },
        { 2048, 1500, Texture2D::PixelFormat::RGBA8888 },
        { 1024, 200, Texture2D::PixelFormat::RGBA4444 },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.ulTotalMB);
        SCOPED_TRACE(entry.ulFreeMB);
        sampler->ResetSamples();
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
        ASSERT_TRUE(WriteFileText(m_dir / "meminfo",
            "MemTotal: " + std::to_string(entry.ulTotalMB * 1024)
                + " kB\nMemFree: " + std::to_string(entry.ulFreeMB * 1024) + " kB\n"));
        CEnvRelay::GetInstance()->InitDefaultAlphaPixelFormat(1024, 200);
        EXPECT_EQ(entry.eExpected, Texture2D::getDefaultAlphaPixelFormat());
    }
}

TEST_F(RelayOpsTest, TouchesAreQueuedWithTheHostTimeOrTheRuntimeClock)
{
    Boot();
    SetClock(4321);
    CEnvRelay* relay = CEnvRelay::GetInstance();
    EXPECT_EQ(1, relay->OnTouchEvent(0, 10.7f, 20.2f, 0, 5));
    EXPECT_EQ(1, relay->OnTouchEvent(2, 11.0f, 21.0f, 9000, 0));
    Java_com_kz_impt_RelayNative_OnTouchEvent(nullptr, nullptr, 1, 12.5f, 22.5f, 8589934592LL, 77);
    Java_com_kz_impt_RelayNative_OnScale(nullptr, nullptr, 1.0f, 2.0f, 300, 1.5f);

    CTouchEvent* queue = TouchQueue();
    ASSERT_NE(nullptr, queue);
    MOTION_EVENT event;
    ASSERT_TRUE(queue->PopTouchEvent(&event));
    EXPECT_EQ(0, event.nAction);
    EXPECT_FLOAT_EQ(10.7f, event.fX);
    EXPECT_FLOAT_EQ(20.2f, event.fY);
    EXPECT_EQ(4321.0, event.dTime1);
    EXPECT_EQ(5.0, event.dTime2);
    ASSERT_TRUE(queue->PopTouchEvent(&event));
    EXPECT_EQ(9000.0, event.dTime1);
    ASSERT_TRUE(queue->PopTouchEvent(&event));
    EXPECT_EQ(1, event.nAction);
    EXPECT_FLOAT_EQ(22.5f, event.fY);
    EXPECT_EQ(8589934592.0, event.dTime1);
    EXPECT_EQ(77.0, event.dTime2);
    EXPECT_FALSE(queue->PopTouchEvent(&event));
}

TEST_F(RelayOpsTest, WithoutARootEveryOperationWritesTheCheckLineOnly)
{
    CEnvRelay* relay = CEnvRelay::GetInstance();
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        { "OnLogin", [relay] { relay->OnLogin(0, "x"); } },
        { "OnLogout", [relay] { relay->OnLogout(); } },
        { "OnkeyboardShow", [relay] { relay->OnkeyboardShow(true, 1); } },
        { "OnAutoPatch", [relay] { relay->OnAutoPatch(0); } },
        { "OnPay", [relay] { relay->OnPay("x"); } },
        { "SetDeviceToken", [relay] { relay->SetDeviceToken(1, "x"); } },
        { "StartIndicatorView", [relay] { relay->StartIndicatorView(); } },
        { "StopIndicatorView", [relay] { relay->StopIndicatorView(); } },
        { "OnServerLst", [relay] { relay->OnServerLst("x"); } },
        { "CloseCallboard", [relay] { relay->CloseCallboard(); } },
        { "Transmit", [relay] { relay->Transmit(1, 2, "x"); } },
        { "OnFBShareRst", [relay] { relay->OnFBShareRst("x"); } },
        { "OnNetworkStatusChanged", [relay] { relay->OnNetworkStatusChanged(1, 0); } },
        { "OnMemoryLow", [relay] { relay->OnMemoryLow(); } },
        { "SetSdkFuncStatus", [relay] { relay->SetSdkFuncStatus("x", 1); } },
        { "UpdateMemoryInfo", [relay] { relay->UpdateMemoryInfo(1, 2, 3, 4, 5); } },
        { "OnInputString", [relay] { relay->OnInputString("x"); } },
        { "InitDefaultAlphaPixelFormat", [relay] { relay->InitDefaultAlphaPixelFormat(4096, 0); } },
        { "OnTouchEvent", [relay] { EXPECT_EQ(0, relay->OnTouchEvent(0, 1, 2, 3, 4)); } },
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.first);
        LogCapture log;
        call.second();
        EXPECT_EQ(1u, CountLinesLike(log, kRootMissing));
        EXPECT_EQ(1u, log.Lines().size());
    }
    EXPECT_EQ(Texture2D::PixelFormat::RGBA8888, Texture2D::getDefaultAlphaPixelFormat());
}

} // namespace
