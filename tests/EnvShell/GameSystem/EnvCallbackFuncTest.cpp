// The host callbacks without a Java VM: registration order, the record-kind
// check, and clean zero answers when the host cannot be reached.
#include "GameSystem/EnvCallbackFunc.h"

#include "GameSystem/ReflectSystem.h"
#include "IEnvAdapter.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "SourceLine.h"

#include <engine/JniHelper.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The line is the event templates' own, as the path it is printed with.
std::string WrongKindLine()
{
    const int line = RuntimeSourceLine("include/TEvent.h", "QO_ASSERT(NULL != real)");
    return "*ASSERT(NULL != real) in " + std::to_string(line) + " line of include/TEvent*";
}

// An adapter that only records the reflect registrations it receives.
class RecordingAdapter : public IEnvAdapter {
public:
    bool OnInit(const EnvInfo&) override { return true; }
    void OnDestroy() override { }
    void OnProcess() override { }
    void OnRender() override { }
    void OnMemoryLow(int) override { }
    void UpdateMemoryInfo(uint32_t, uint32_t, uint32_t, int, float) override { }
    void OnResize(int, int) override { }
    void ChangeGameViewSize(int, int) override { }
    void RegisterReflectEvent(int nEventId, const QoEvtFunc& handler) override
    {
        ids.push_back(nEventId);
        handlers.RegisterEvent(nEventId, handler);
    }
    int GetFrameInterval() override { return 16; }
    int GetProcessFrameRate() override { return 60; }
    void OnNetworkStatusChanged(int, int) override { }
    void OnApplicationEnterBackground() override { }
    void OnApplicationEnterForeground() override { }
    void OnSetSdkFuncStatus(const StringT&, int) override { }
    ITouchEventListener* GetTouchEvtListener() override { return nullptr; }
    IInputEventListener* GetInputEvtListener() override { return nullptr; }
    IRelayEventListener* GetRelayEvtListener() override { return nullptr; }

    std::vector<int> ids;
    CQoEvtSet handlers;
};

using Handler = int32_t (*)(QoEvtArgs&);

struct HandlerCase {
    int nEventId;
    Handler pHandler;
    bool bEditRecord; // needs a QoEditReflectEvtArgs
    bool bReadsRecord;
};

const HandlerCase kHandlers[] = {
    { 1, &CEnvCallbackFunc::OnProcLogin, false, true },
    { 2, &CEnvCallbackFunc::OnProcLoginComplete, false, true },
    { 3, &CEnvCallbackFunc::OnProcLogout, false, false },
    { 4, &CEnvCallbackFunc::OnProcExit, false, false },
    { 5, &CEnvCallbackFunc::OnProcPay, false, true },
    { 6, &CEnvCallbackFunc::OnProcFoucsChg, true, true },
    { 7, &CEnvCallbackFunc::OnProcEditChgPos, true, true },
    { 8, &CEnvCallbackFunc::OnProcOpenURL, false, true },
    { 9, &CEnvCallbackFunc::OnProcEnterPlatform, false, true },
    { 10, &CEnvCallbackFunc::OnProcUpdateMemInfo, false, false },
    { 11, &CEnvCallbackFunc::OnProcCheckUpdate, false, true },
    { 12, &CEnvCallbackFunc::OnProcCheckNetwork, false, false },
    { 13, &CEnvCallbackFunc::OnProcWeiboShare, false, true },
    { 14, &CEnvCallbackFunc::OnProcKeepScreenOn, false, true },
    { 15, &CEnvCallbackFunc::OnProcInitSdk, false, true },
    { 16, &CEnvCallbackFunc::OnProcCallBoard, false, true },
    { 17, &CEnvCallbackFunc::OnProcSendPlayerInfo, false, true },
    { 18, &CEnvCallbackFunc::OnProcBindAccount, false, true },
    { 19, &CEnvCallbackFunc::OnProcDelAccount, false, true },
    { 20, &CEnvCallbackFunc::OnProcQueryServerLst, false, true },
    { 21, &CEnvCallbackFunc::OnProcCloseCallboard, false, false },
    { 22, &CEnvCallbackFunc::OnProcOpenUrlInRect, false, true },
    { 23, &CEnvCallbackFunc::OnProcCloseWebPage, false, false },
    { 24, &CEnvCallbackFunc::OnProcPopAdvert, false, true },
    { 25, &CEnvCallbackFunc::OnProcCheckSdkFunc, false, true },
    { 26, &CEnvCallbackFunc::OnProcShareFB, false, true },
};

TEST(EnvCallbackFuncTest, RegistersInitSdkFirstThenTheOthersInIdOrder)
{
    RecordingAdapter adapter;
    ASSERT_TRUE(CEnvCallbackFunc::Init(adapter));
    std::vector<int> expected = { 15 };
    for (int id = 1; id <= 26; ++id) {
        if (id != 15)
            expected.push_back(id);
    }
    EXPECT_EQ(expected, adapter.ids);
    EXPECT_EQ(26u, adapter.handlers.Size());
}

TEST(EnvCallbackFuncTest, InitWithoutARootFails)
{
    ASSERT_EQ(nullptr, IEnvAdapter::GetInstance());
    EXPECT_FALSE(CEnvCallbackFunc::Init());
}

TEST(EnvCallbackFuncTest, ARecordOfTheWrongKindIsRefusedWithTheAssertionLine)
{
    for (const HandlerCase& entry : kHandlers) {
        if (!entry.bReadsRecord)
            continue;
        SCOPED_TRACE(entry.nEventId);
        QoReflectEvtArgs request(entry.nEventId, 1, 2, "text");
        QoEditReflectEvtArgs edit(entry.nEventId, 1, 2, 3, 4, "text");
        QoEvtArgs plain(entry.nEventId);
        QoEvtArgs& wrong
            = entry.bEditRecord ? static_cast<QoEvtArgs&>(request) : static_cast<QoEvtArgs&>(edit);
        for (QoEvtArgs* args : { &wrong, &plain }) {
            LogCapture log;
            EXPECT_EQ(0, entry.pHandler(*args));
            EXPECT_EQ(1u, CountLinesLike(log, WrongKindLine()));
            EXPECT_EQ(1u, log.Lines().size());
        }
    }
}

// The Java host is out of reach: every handler answers 0 and logs nothing.
TEST(EnvCallbackFuncTest, WithoutAJavaVmEveryHandlerAnswersZeroQuietly)
{
    ASSERT_EQ(nullptr, engine::JniHelper::getJavaVM());
    for (const HandlerCase& entry : kHandlers) {
        SCOPED_TRACE(entry.nEventId);
        QoReflectEvtArgs request(entry.nEventId, 1, 2, "text");
        QoEditReflectEvtArgs edit(entry.nEventId, 1, 2, 3, 4, "text");
        QoEvtArgs& args
            = entry.bEditRecord ? static_cast<QoEvtArgs&>(edit) : static_cast<QoEvtArgs&>(request);
        LogCapture log;
        EXPECT_EQ(0, entry.pHandler(args));
        EXPECT_TRUE(log.Lines().empty());
    }
}

} // namespace
