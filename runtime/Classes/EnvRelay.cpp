/*
 * Forwards the host's calls to the root environment adapter or to one of its listeners. InitEngine
 * brings up the memory tracker, the root and the callbacks; DestroyEngine takes down the root and
 * then the tracker. In between, frame steps and lifecycle notices go straight to the root,
 * notifications become relay events that pass through Queue, and touches and typed text go to
 * their own listeners. A call that finds no root or no listener is dropped, not kept for later, so
 * InitEngine has to come first.
 */
#include "EnvRelay.h"

#include "GameMisc/RelayEvent.h"
#include "GameMisc/TouchEvent.h"
#include "GameSystem/AndroidCpuUsage.h"
#include "GameSystem/EnvCallbackFunc.h"
#include "IQoMemery.h"
#include "QoCheck.h"
#include "QoTime.h"

#include <engine/Texture2D.h>
#include <new>

CEnvRelay* CEnvRelay::GetInstance()
{
    // Built once, on the first call. A failed allocation leaves null for the rest of the process,
    // so callers test the result.
    static CEnvRelay* s_relay = new (std::nothrow) CEnvRelay();
    return s_relay;
}

// Looked up on every call and not cached, because DestroyEngine releases the instance.
IEnvAdapter* CEnvRelay::Root()
{
    IEnvAdapter* root = IEnvAdapter::GetInstance();
    QO_IF_NOT_TEXT(root, "NULL != &IEnvAdapter::GetInstance()") return nullptr;
    return root;
}

bool CEnvRelay::InitEngine(const IEnvAdapter::EnvInfo& objEnvInfo)
{
    // The tracker comes first here and goes last in DestroyEngine, so it spans the root's whole
    // life. A step that fails ends the boot with the earlier ones still in place.
    const bool bTracker = IQoMemery::CreateInstance("EnvAndroid");
    QO_IF_NOT_TEXT(bTracker, "IQoMemery::CreateInstance( \"EnvAndroid\" )") return false;
    WriteLog("EnvAdapter CreateInstance beg");
    QO_IF_NOT_TEXT(IEnvAdapter::CreateInstance(), "IEnvAdapter::CreateInstance()") return false;
    const bool bBooted = IEnvAdapter::GetInstance()->OnInit(objEnvInfo);
    QO_IF_NOT_TEXT(bBooted, "IEnvAdapter::GetInstance().OnInit( objEnvInfo )") return false;
    QO_IF_NOT_TEXT(CEnvCallbackFunc::Init(), "CEnvCallbackFunc::Init()") return false;
    return true;
}

void CEnvRelay::DestroyEngine()
{
    if (IEnvAdapter* root = IEnvAdapter::GetInstance())
        root->OnDestroy();
    IEnvAdapter::ReleaseInstance();
    // Reported after the root is released, so that what the root frees on its way out is not
    // listed as leaked, and before the tracker itself goes.
    if (IQoMemery* memory = IQoMemery::GetInstance())
        memory->ReportLeaks();
    IQoMemery::ReleaseInstance();
}

void CEnvRelay::Process()
{
    if (IEnvAdapter* root = Root())
        root->OnProcess();
}

void CEnvRelay::Render()
{
    if (IEnvAdapter* root = Root())
        root->OnRender();
}

void CEnvRelay::Resize(int nWidth, int nHeight)
{
    if (IEnvAdapter* root = Root())
        root->OnResize(nWidth, nHeight);
}

int CEnvRelay::GetFrameInterval()
{
    IEnvAdapter* root = Root();
    // Without a root the answer is 0, which AppShell's pacing raises to 16 ms.
    return root ? root->GetFrameInterval() : 0;
}

void CEnvRelay::Queue(const QoRelayEvtArgs& rArgs)
{
    IEnvAdapter* root = Root();
    if (!root)
        return;
    // The senders below pass a temporary, so a listener that keeps the event past this call needs
    // its own copy.
    if (IRelayEventListener* listener = root->GetRelayEvtListener())
        listener->OnRelayEvent(rArgs);
}

void CEnvRelay::OnLogin(int nCode, const StringT& strData)
{
    Queue(QoRelayEvtArgs(RELAY_EVENT_LOGIN, nCode, 0, strData));
}

void CEnvRelay::OnLogout()
{
    Queue(QoRelayEvtArgs(RELAY_EVENT_LOGOUT, 0, 0, StringT()));
}

void CEnvRelay::OnkeyboardShow(bool bShown, int nValue)
{
    Queue(QoRelayEvtArgs(RELAY_EVENT_INPUT, bShown ? 1 : 0, nValue, StringT()));
}

void CEnvRelay::OnAutoPatch(int nResult)
{
    Queue(QoRelayEvtArgs(RELAY_EVENT_AUTOPATCH, nResult, 0, StringT()));
}

void CEnvRelay::OnPay(const StringT& strData)
{
    Queue(QoRelayEvtArgs(RELAY_EVENT_APP_BUYED, 0, 0, strData));
}

void CEnvRelay::SetDeviceToken(int nState, const StringT& strToken)
{
    Queue(QoRelayEvtArgs(RELAY_EVENT_DEVICE_TOKEN, nState, 0, strToken));
}

void CEnvRelay::StartIndicatorView()
{
    Queue(QoRelayEvtArgs(RELAY_EVENT_START_INDICATOR, 0, 0, StringT()));
}

void CEnvRelay::StopIndicatorView()
{
    Queue(QoRelayEvtArgs(RELAY_EVENT_STOP_INDICATOR, 0, 0, StringT()));
}

void CEnvRelay::OnServerLst(const StringT& strList)
{
    Queue(QoRelayEvtArgs(RELAY_EVENT_SERVER_LST, 0, 0, strList));
}

void CEnvRelay::CloseCallboard()
{
    Queue(QoRelayEvtArgs(RELAY_EVENT_CLOSE_CALLBOARD, 0, 0, StringT()));
}

void CEnvRelay::Transmit(int nFirst, int nSecond, const StringT& strData)
{
    Queue(QoRelayEvtArgs(RELAY_EVENT_TRANSMIT, nFirst, nSecond, strData));
}

void CEnvRelay::OnFBShareRst(const StringT& strResult)
{
    Queue(QoRelayEvtArgs(RELAY_EVENT_FB_SHARE_RST, 0, 0, strResult));
}

void CEnvRelay::OnApplicationEnterBackground()
{
    if (IEnvAdapter* root = Root())
        root->OnApplicationEnterBackground();
}

void CEnvRelay::OnApplicationEnterForeground()
{
    if (IEnvAdapter* root = Root())
        root->OnApplicationEnterForeground();
}

void CEnvRelay::OnNetworkStatusChanged(int nStatus, int nDetail)
{
    if (IEnvAdapter* root = Root())
        root->OnNetworkStatusChanged(nStatus, nDetail);
}

void CEnvRelay::OnMemoryLow()
{
    if (IEnvAdapter* root = Root())
        root->OnMemoryLow(1);
}

void CEnvRelay::SetSdkFuncStatus(const StringT& strFunc, int nStatus)
{
    if (IEnvAdapter* root = Root())
        root->OnSetSdkFuncStatus(strFunc, nStatus);
}

void CEnvRelay::UpdateMemoryInfo(
    uint32_t uUsed, uint32_t uVirtual, uint32_t uAvailable, int nWarningLev, float fCpuUsage)
{
    if (IEnvAdapter* root = Root())
        root->UpdateMemoryInfo(uUsed, uVirtual, uAvailable, nWarningLev, fCpuUsage);
}

void CEnvRelay::OnInputString(const StringT& strText)
{
    IEnvAdapter* root = Root();
    if (!root)
        return;
    if (IInputEventListener* input = root->GetInputEvtListener()) {
        // The text goes first, so the listener already has it when character 13, a carriage
        // return, arrives.
        input->OnTextChanged(strText);
        input->OnChar(13);
    }
}

// Switches the default to 16 bits a pixel, half of RGBA8888, when both inclusive bounds hold. With
// limits 1024 and 100, total must be at most 1048576 and available at least 102400.
void CEnvRelay::InitDefaultAlphaPixelFormat(int nTotalLimitMB, int nFreeMinMB)
{
    if (!Root())
        return;
    AndroidCpuUsage* sampler = AndroidCpuUsage::GetInstance();
    if (!sampler)
        return;
    const long long total = static_cast<long long>(sampler->GetTotalMemory());
    const long long avail = static_cast<long long>(sampler->GetAvailMemory());
    // Widened before multiplying: a limit of 2097152 times 1024 would overflow a 32-bit int.
    if (total <= static_cast<long long>(nTotalLimitMB) * 1024
        && avail >= static_cast<long long>(nFreeMinMB) * 1024)
        engine::Texture2D::setDefaultAlphaPixelFormat(engine::Texture2D::PixelFormat::RGBA4444);
}

// Answers 1 only when the listener reports the touch as handled; 0 also covers a missing root or
// listener.
int CEnvRelay::OnTouchEvent(int nAction, float fX, float fY, int64_t lTime1, int64_t lTime2)
{
    IEnvAdapter* root = Root();
    if (!root)
        return 0;
    ITouchEventListener* touch = root->GetTouchEvtListener();
    if (!touch)
        return 0;
    MOTION_EVENT event;
    event.nAction = nAction;
    event.fX = fX;
    event.fY = fY;
    // A first time of 0 counts as not given and becomes the current tick; a second time of 0 is
    // passed on as it is.
    event.dTime1 = lTime1 != 0 ? static_cast<double>(lTime1) : static_cast<double>(TimeGetTime());
    event.dTime2 = static_cast<double>(lTime2);
    return touch->OnTouchEvent(event) ? 1 : 0;
}
