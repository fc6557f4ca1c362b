#include "EnvCallbackFunc.h"

#include "AndroidCpuUsage.h"
#include "IEnvAdapter.h"
#include "JniCall.h"
#include "ReflectSystem.h"

namespace {

const char* const kHostClass = "com/velmora/impt/RelayNative";
const char* const kTextSignature = "(Ljava/lang/String;)V";
const char* const kNoArgSignature = "()V";

int32_t CallWithText(QoEvtArgs& rArgs, const char* szMethod)
{
    const QoReflectEvtArgs* real = QoEvtArgsAs<QoReflectEvtArgs>(rArgs);
    if (!real)
        return 0;
    return QoJniCallStaticVoid(kHostClass, szMethod, kTextSignature, { real->strParam }) ? 1 : 0;
}

int32_t CallWithoutArgs(const char* szMethod)
{
    return QoJniCallStaticVoid(kHostClass, szMethod, kNoArgSignature, {}) ? 1 : 0;
}

struct Registration {
    int32_t nEventId;
    QoEvtGlobalFuncObj::Function pHandler;
};

// The SDK is set up before any other request can reach it.
const Registration kRegistrations[] = {
    { REFLECT_EVENT_INIT_SDK, &CEnvCallbackFunc::OnProcInitSdk },
    { REFLECT_EVENT_LOGIN, &CEnvCallbackFunc::OnProcLogin },
    { REFLECT_EVENT_LOGIN_COMPLETE, &CEnvCallbackFunc::OnProcLoginComplete },
    { REFLECT_EVENT_LOGOUT, &CEnvCallbackFunc::OnProcLogout },
    { REFLECT_EVENT_EXIT, &CEnvCallbackFunc::OnProcExit },
    { REFLECT_EVENT_PAY, &CEnvCallbackFunc::OnProcPay },
    { REFLECT_EVENT_FOUCSVIEW_CHANGED, &CEnvCallbackFunc::OnProcFoucsChg },
    { REFLECT_EVENT_EDIT_CHG_POS, &CEnvCallbackFunc::OnProcEditChgPos },
    { REFLECT_EVENT_OPEN_URL, &CEnvCallbackFunc::OnProcOpenURL },
    { REFLECT_EVENT_ENTER_PLATFORM, &CEnvCallbackFunc::OnProcEnterPlatform },
    { REFLECT_EVENT_UPDATE_MEMORY, &CEnvCallbackFunc::OnProcUpdateMemInfo },
    { REFLECT_EVENT_CHECK_UPDATE, &CEnvCallbackFunc::OnProcCheckUpdate },
    { REFLECT_EVENT_CHECK_NETWORK, &CEnvCallbackFunc::OnProcCheckNetwork },
    { REFLECT_EVENT_WEIBO_SHARE, &CEnvCallbackFunc::OnProcWeiboShare },
    { REFLECT_EVENT_KEEP_SCREEN_ON, &CEnvCallbackFunc::OnProcKeepScreenOn },
    { REFLECT_EVENT_CALLBOARD, &CEnvCallbackFunc::OnProcCallBoard },
    { REFLECT_EVENT_SEND_PLAYER_INFO, &CEnvCallbackFunc::OnProcSendPlayerInfo },
    { REFLECT_EVENT_BIND_ACCOUNT, &CEnvCallbackFunc::OnProcBindAccount },
    { REFLECT_EVENT_DEL_ACCOUNT, &CEnvCallbackFunc::OnProcDelAccount },
    { REFLECT_EVENT_QUERY_SERVERLST, &CEnvCallbackFunc::OnProcQueryServerLst },
    { REFLECT_EVENT_CLOSE_CALLBOARD, &CEnvCallbackFunc::OnProcCloseCallboard },
    { REFLECT_EVENT_OPEN_URL_IN_RECT, &CEnvCallbackFunc::OnProcOpenUrlInRect },
    { REFLECT_EVENT_CLOSE_WEBPAGE, &CEnvCallbackFunc::OnProcCloseWebPage },
    { REFLECT_EVENT_POP_ADVERT, &CEnvCallbackFunc::OnProcPopAdvert },
    { REFLECT_EVENT_CHECK_SDK_FUNC, &CEnvCallbackFunc::OnProcCheckSdkFunc },
    { REFLECT_EVENT_FB_SHARE, &CEnvCallbackFunc::OnProcShareFB },
};

} // namespace

bool CEnvCallbackFunc::Init()
{
    IEnvAdapter* root = IEnvAdapter::GetInstance();
    return root ? Init(*root) : false;
}

bool CEnvCallbackFunc::Init(IEnvAdapter& rAdapter)
{
    for (const Registration& entry : kRegistrations)
        rAdapter.RegisterReflectEvent(entry.nEventId, QoEvtGlobalFuncObj(entry.pHandler));
    return true;
}

int32_t CEnvCallbackFunc::OnProcLogin(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doLogin");
}

int32_t CEnvCallbackFunc::OnProcLoginComplete(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doLoginComplete");
}

int32_t CEnvCallbackFunc::OnProcLogout(QoEvtArgs&)
{
    return CallWithoutArgs("doLogout");
}

int32_t CEnvCallbackFunc::OnProcExit(QoEvtArgs&)
{
    return CallWithoutArgs("doExit");
}

int32_t CEnvCallbackFunc::OnProcPay(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doProcPay");
}

int32_t CEnvCallbackFunc::OnProcFoucsChg(QoEvtArgs& rArgs)
{
    const QoEditReflectEvtArgs* real = QoEvtArgsAs<QoEditReflectEvtArgs>(rArgs);
    if (!real)
        return 0;
    return QoJniCallStaticVoid(kHostClass, "doEditFocusChg", "(Ljava/lang/String;III)V",
               { real->strParam, real->nParam2, real->nParam1, real->nParam3 })
        ? 1
        : 0;
}

int32_t CEnvCallbackFunc::OnProcEditChgPos(QoEvtArgs& rArgs)
{
    const QoEditReflectEvtArgs* real = QoEvtArgsAs<QoEditReflectEvtArgs>(rArgs);
    if (!real)
        return 0;
    return QoJniCallStaticVoid(kHostClass, "doEditChgPos", "(IIII)V",
               { real->nParam1, real->nParam2, real->nParam3, real->nParam4 })
        ? 1
        : 0;
}

int32_t CEnvCallbackFunc::OnProcOpenURL(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doOpenURL");
}

int32_t CEnvCallbackFunc::OnProcEnterPlatform(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doEnterPlatform");
}

// The numbers are measured now, in this order: CPU use (which samples the
// process), resident memory of that sample, free device memory.
int32_t CEnvCallbackFunc::OnProcUpdateMemInfo(QoEvtArgs&)
{
    AndroidCpuUsage* sampler = AndroidCpuUsage::GetInstance();
    if (!sampler)
        return 0;
    const float fCpu = sampler->GetUsedCpu();
    const int32_t nRss = static_cast<int32_t>(sampler->GetMemoryRss());
    const int32_t nFree = static_cast<int32_t>(sampler->GetAvailMemory());
    return QoJniCallStaticVoid(kHostClass, "doProcUpdateMemoryInfo", "(FII)V", { fCpu, nRss, nFree }) ? 1 : 0;
}

int32_t CEnvCallbackFunc::OnProcCheckUpdate(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doProcCheckUpdate");
}

int32_t CEnvCallbackFunc::OnProcCheckNetwork(QoEvtArgs&)
{
    return CallWithoutArgs("doProcCheckNetwork");
}

int32_t CEnvCallbackFunc::OnProcWeiboShare(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doProcWeiboShare");
}

int32_t CEnvCallbackFunc::OnProcKeepScreenOn(QoEvtArgs& rArgs)
{
    const QoReflectEvtArgs* real = QoEvtArgsAs<QoReflectEvtArgs>(rArgs);
    if (!real)
        return 0;
    const bool bKeepOn = real->nParam1 != 0;
    return QoJniCallStaticVoid(kHostClass, "doProcKeepScreenOn", "(Z)V", { bKeepOn }) ? 1 : 0;
}

int32_t CEnvCallbackFunc::OnProcInitSdk(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doInitSdk");
}

int32_t CEnvCallbackFunc::OnProcCallBoard(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doCallBoard");
}

int32_t CEnvCallbackFunc::OnProcSendPlayerInfo(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doSendPlayerInfo");
}

int32_t CEnvCallbackFunc::OnProcBindAccount(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doBindAccount");
}

int32_t CEnvCallbackFunc::OnProcDelAccount(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doDelAccount");
}

int32_t CEnvCallbackFunc::OnProcQueryServerLst(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doQueryServerLst");
}

int32_t CEnvCallbackFunc::OnProcCloseCallboard(QoEvtArgs&)
{
    return CallWithoutArgs("doCloseCallBoard");
}

int32_t CEnvCallbackFunc::OnProcOpenUrlInRect(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doOpenUrlInRect");
}

int32_t CEnvCallbackFunc::OnProcCloseWebPage(QoEvtArgs&)
{
    return CallWithoutArgs("doCloseCloseWebPage");
}

int32_t CEnvCallbackFunc::OnProcPopAdvert(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doPopAdvert");
}

int32_t CEnvCallbackFunc::OnProcCheckSdkFunc(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doCheckSdkFunc");
}

int32_t CEnvCallbackFunc::OnProcShareFB(QoEvtArgs& rArgs)
{
    return CallWithText(rArgs, "doShareFB");
}
