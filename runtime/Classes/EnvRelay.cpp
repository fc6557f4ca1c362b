#include "EnvRelay.h"

#include "IQoMemery.h"
#include "QoCheck.h"

#include <new>

CEnvRelay* CEnvRelay::GetInstance()
{
    static CEnvRelay* s_relay = new (std::nothrow) CEnvRelay();
    return s_relay;
}

IEnvAdapter* CEnvRelay::Root()
{
    IEnvAdapter* root = IEnvAdapter::GetInstance();
    QO_IF_NOT_TEXT(root, "NULL != &IEnvAdapter::GetInstance()") return nullptr;
    return root;
}

bool CEnvRelay::InitEngine(const IEnvAdapter::EnvInfo& objEnvInfo)
{
    const bool bTracker = IQoMemery::CreateInstance("EnvAndroid");
    QO_IF_NOT_TEXT(bTracker, "IQoMemery::CreateInstance( \"EnvAndroid\" )") return false;
    WriteLog("EnvAdapter CreateInstance beg");
    QO_IF_NOT_TEXT(IEnvAdapter::CreateInstance(), "IEnvAdapter::CreateInstance()") return false;
    const bool bBooted = IEnvAdapter::GetInstance()->OnInit(objEnvInfo);
    QO_IF_NOT_TEXT(bBooted, "IEnvAdapter::GetInstance().OnInit( objEnvInfo )") return false;
    // The host callbacks are registered here once the reflect system exists
    // (CEnvRoot::GetEnvSteps).
    return true;
}

void CEnvRelay::DestroyEngine()
{
    if (IEnvAdapter* root = IEnvAdapter::GetInstance())
        root->OnDestroy();
    IEnvAdapter::ReleaseInstance();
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
    return root ? root->GetFrameInterval() : 0;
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
