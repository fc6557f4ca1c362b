// The host's default SDK answers requests as a platform SDK does: later, on
// the game thread, when the host drains its replies before a frame, and never
// inside the runtime's own call.

#include "GameSystem/AndroidCpuUsage.h"
#include "GameSystem/ReflectSystem.h"
#include "JniTestEnv.h"
#include "QoUtil.h"
#include "TempDir.h"

#include <unistd.h>

namespace jnitest {
namespace {

using Calls = std::vector<std::string>;

using SimulatedSdk = SimulatedSdkTest;

int32_t Fire(int32_t id, const StringT& text = StringT())
{
    QoReflectEvtArgs args(id, 0, 0, text);
    CReflectSystem* reflect = CReflectSystem::GetSingleton();
    return reflect ? reflect->FireEvent(args) : -1;
}

TEST_F(SimulatedSdk, LoginAndPaymentAreAnsweredWhenTheRepliesAreDrained)
{
    EXPECT_EQ(1, Fire(REFLECT_EVENT_LOGIN, "server-1"));
    EXPECT_EQ(1, Fire(REFLECT_EVENT_PAY, "order-5"));
    Step();
    EXPECT_EQ(Calls {}, TakeScriptCalls());
    EXPECT_EQ(2, DrainHostReplies());
    EXPECT_EQ(0, DrainHostReplies());
    Step();
    EXPECT_EQ((Calls { "OnLogin(0, \"desktop-user\")", "OnAPPItemBuyed(\"order-5\")" }), TakeScriptCalls());
}

TEST_F(SimulatedSdk, AnswersNetworkAndSdkFunctionChecks)
{
    EXPECT_EQ(1, Fire(REFLECT_EVENT_CHECK_NETWORK));
    EXPECT_EQ(1, Fire(REFLECT_EVENT_CHECK_SDK_FUNC, "share"));
    EXPECT_EQ(Calls {}, TakeScriptCalls());
    EXPECT_EQ(2, DrainHostReplies());
    EXPECT_EQ(
        (Calls { "OnNetworkStatusChanged(1, 0)", "SetSdkFuncStatus(\"share\", 0)" }), TakeScriptCalls());
}

// The memory report comes back as the current memory record: resident memory
// as used, free memory as available.
TEST_F(SimulatedSdk, AnswersTheMemoryReportWithItsOwnNumbers)
{
    TempDir proc;
    ASSERT_TRUE(WriteFileText(proc / "meminfo", "MemTotal:  921600 kB\nMemFree:   307200 kB\n"));
    ASSERT_TRUE(
        WriteFileText(proc / "stat", "42 (game) S 1 1 1 0 -1 0 0 0 0 0 100 30 0 0 20 0 1 0 100 0 250 0\n"));
    AndroidCpuUsage* sampler = AndroidCpuUsage::GetInstance();
    ASSERT_NE(nullptr, sampler);
    sampler->SetProcPaths(proc / "meminfo", proc / "stat");
    sampler->ResetSamples();

    EXPECT_EQ(1, Fire(REFLECT_EVENT_UPDATE_MEMORY));
    EXPECT_EQ(1, DrainHostReplies());
    CQoUtil* util = CQoUtil::GetSingleton();
    ASSERT_NE(nullptr, util);
    const CQoUtil::MEM_INFO* info = util->GetCurrentMem();
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(static_cast<uint32_t>(250 * sysconf(_SC_PAGESIZE) / 1024), info->uMemUsed);
    EXPECT_EQ(307200u, info->uMemAvailble);
    EXPECT_EQ(0.0f, info->fCpuUsage);
    // Asking for the record sent another report; its answer waits for a drain.
    EXPECT_EQ(1, DrainHostReplies());

    sampler->SetProcPaths("", "");
    sampler->ResetSamples();
}

} // namespace
} // namespace jnitest
