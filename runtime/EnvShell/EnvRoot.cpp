#include "EnvRoot.h"

#include "GameMisc/RelayEvent.h"
#include "GameScript/QoLua.h"
#include "GameSystem/ReflectSystem.h"
#include "GameSystem/VariableSystem.h"
#include "IEnvConfig.h"
#include "KFDBSystem.h"
#include "QoDirUtils.h"
#include "QoFileAccess.h"
#include "QoLog.h"
#include "QoOpteEvtArgs.h"
#include "QoPackageMgr.h"
#include "QoUtil.h"

#include <engine/Director.h>
#include <engine/Log.h>

namespace {

const char* const kTrimmed = " \t\r";

StringT TrimIds(const StringT& text)
{
    const size_t begin = text.find_first_not_of(kTrimmed);
    if (begin == StringT::npos)
        return StringT();
    const size_t end = text.find_last_not_of(kTrimmed);
    return text.substr(begin, end - begin + 1);
}

// Integers live in the variables as decimal text and read back from their
// leading digits: 0 without any (and for an empty variable).
int32_t LeadingNumber(const StringT& text)
{
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

StringT Decimal(int32_t value)
{
    StringT text;
    text.Format("%d", value);
    return text;
}

void EnsureFolder(const StringT& path)
{
    if (!CQoDirUtils::DirStat(path))
        CQoDirUtils::MkDir(path);
}

int32_t OperateType(int32_t nAction)
{
    switch (nAction) {
    case 0:
        return QoOpteEvtArgs::OPTE_PRESS;
    case 1:
        return QoOpteEvtArgs::OPTE_RELEASE;
    case 2:
        return QoOpteEvtArgs::OPTE_MOVE;
    default:
        return QoOpteEvtArgs::OPTE_NONE;
    }
}

const uint32_t kConsoleKey = 41;

} // namespace

const std::vector<CEnvRoot::EnvStep>& CEnvRoot::GetEnvSteps()
{
    static const std::vector<EnvStep> steps = {
        { "Launch", "director setup", false },
        { "Launch", "design resolution", false },
        { "Launch", "empty scene", false },
        { "Launch", "environment record", false },
        { "Launch", "CEnvRelay::InitEngine", false },
        { "Launch", "CEnvRelay::OnAutoPatch(0)", false },
        { "Launch", "CEnvRelay::SetDeviceToken(1, device id)", false },

        { "InitEngine", "IQoMemery::CreateInstance", false },
        { "InitEngine", "IEnvAdapter::CreateInstance", false },
        { "InitEngine", "OnInit", false },
        { "InitEngine", "CEnvCallbackFunc::Init", false },

        { "OnInit", "unique id, idfa, version name", false },
        { "OnInit", "engine log hook", false },
        { "OnInit", "LogInit", false },
        { "OnInit", "document folder", false },
        { "OnInit", "patch folder", false },
        { "OnInit", "CVariableSystem", false },
        { "OnInit", "CVariableSystem::Init", false },
        { "OnInit", "version check", false },
        { "OnInit", "system variables", false },
        { "OnInit", "QoPackagesInit", false },
        { "OnInit", "CQoUtil", false },
        { "OnInit", "CQoUtil string resources and font", false },
        { "OnInit", "CQoUtil::Init", false },
        { "OnInit", "IEnvConfig::CreateInstance", false },
        { "OnInit", "frame rates from the System table", false },
        { "OnInit", "CQoLua", false },
        { "OnInit", "CQoLua::Init", false },
        { "OnInit", "CRelayEvent", false },
        { "OnInit", "CReflectSystem", false },
        { "OnInit", "CNetMgr", true },
        { "OnInit", "CNetMgr::Init", true },
        { "OnInit", "CEngineDelegate", true },

        { "OnProcess", "ReloadAll when requested", false },
        { "OnProcess", "touch input", false },
        { "OnProcess", "relay events", false },
        { "OnProcess", "CQoLua::Process", false },
        { "OnProcess", "CNetMgr::Process", true },

        { "ReloadAll", "environment record", false },
        { "ReloadAll", "CReflectSystem::CloneEvent", false },
        { "ReloadAll", "version name", false },
        { "ReloadAll", "OnDestroy", false },
        { "ReloadAll", "OnInit", false },
        { "ReloadAll", "CReflectSystem::SetEvent", false },
        { "ReloadAll", "CQoLua::Startup", false },
        { "ReloadAll", "clear reloading flag", false },

        { "OnDestroy", "CEngineDelegate", true },
        { "OnDestroy", "CNetMgr", true },
        { "OnDestroy", "CVariableSystem", false },
        { "OnDestroy", "CReflectSystem", false },
        { "OnDestroy", "CRelayEvent", false },
        { "OnDestroy", "CQoLua", false },
        { "OnDestroy", "IEnvConfig::ReleaseInstance", false },
        { "OnDestroy", "QoPackagesClose", false },
        { "OnDestroy", "CQoUtil", false },
        { "OnDestroy", "engine cache purge while reloading", false },

        { "Root", "touch queue (CTouchEvent)", false },
        { "Root", "speed calculator (CCalcuSpeed)", false },
        { "Root", "IInputEventListener", false },
    };
    return steps;
}

bool IEnvAdapter::CreateInstance()
{
    return CEnvRoot::CreateSingleton();
}

IEnvAdapter* IEnvAdapter::GetInstance()
{
    return CEnvRoot::HasSingleton() ? CEnvRoot::GetSingleton() : nullptr;
}

void IEnvAdapter::ReleaseInstance()
{
    CEnvRoot::ReleaseSingleton();
}

CEnvRoot::CEnvRoot() = default;

CEnvRoot::~CEnvRoot() = default;

bool CEnvRoot::OnInit(const EnvInfo& rInfo)
{
    m_strUniqueId = TrimIds(rInfo.strUniqueId);
    m_strIdfa = rInfo.strIdfa;
    m_strVersionName = rInfo.strVersionName;
    engine::SetLogHook(&EngineWriteLog);
    LogInit(rInfo.strDocPath.c_str());
    EnsureFolder(rInfo.strDocPath);
    const StringT strPatchPath = rInfo.strDocPath + "Patch/";
    EnsureFolder(strPatchPath);
    return CreateManagers(rInfo, strPatchPath);
}

bool CEnvRoot::CreateManagers(const EnvInfo& rInfo, const StringT& strPatchPath)
{
    QO_IF_NOT_TEXT(CVariableSystem::CreateSingleton(), "CVariableSystem::CreateSingleton()") return false;
    const bool bVarsReady = CVariableSystem::GetSingleton()->Init(rInfo.strDocPath);
    QO_IF_NOT_TEXT(bVarsReady, "SINGLETON(CVariableSystem).Init( rInfo.strDocPath )") return false;
    CheckVersion(rInfo.nVersion, strPatchPath);
    SetSystemVariables(rInfo, strPatchPath);
    const bool bMounted = QOR_OK == QoPackagesInit(rInfo.strResPath.c_str(), strPatchPath.c_str());
    QO_IF_NOT_TEXT(bMounted, "QOR_OK == QoPackagesInit( rInfo.strResPath.c_str(), strPatchPath.c_str() )")
    return false;
    // The utility singleton reads its string resources and font through the
    // packages just mounted.
    QO_IF_NOT_TEXT(CQoUtil::CreateSingleton(), "CQoUtil::CreateSingleton()") return false;
    QO_IF_NOT_TEXT(CQoUtil::GetSingleton()->Init(), "SINGLETON( CQoUtil ).Init( )") return false;
    const bool bConfig = IEnvConfig::CreateInstance(rInfo.strResPath);
    QO_IF_NOT_TEXT(bConfig, "IEnvConfig::CreateInstance( rInfo.strResPath )") return false;
    ApplySystemTable();
    // The scripts' state is set up here; the scripts start on the first
    // process step, when the launch's autopatch event is delivered.
    QO_IF_NOT_TEXT(CQoLua::CreateSingleton(), "CQoLua::CreateSingleton()") return false;
    QO_IF_NOT_TEXT(CQoLua::GetSingleton()->Init(), "SINGLETON(CQoLua).Init()") return false;
    QO_IF_NOT_TEXT(CRelayEvent::CreateSingleton(), "CRelayEvent::CreateSingleton()") return false;
    QO_IF_NOT_TEXT(CReflectSystem::CreateSingleton(), "CReflectSystem::CreateSingleton()") return false;
    // The message channel and the engine delegate are pending (see GetEnvSteps).
    return true;
}

// Without the System table's first record the frame rates keep their defaults.
void CEnvRoot::ApplySystemTable()
{
    const KFDBFile* file = KFDBGetDataFile(FDB_SYSTEM_IDX);
    const void* record = file ? file->GetRecordByIdx(0) : nullptr;
    if (!record)
        return;
    const FDB_SYSTEM* system = static_cast<const FDB_SYSTEM*>(record);
    ApplySystemFrameRates(system->ucMaxRenderFrameRate, system->ucProcessFrameRate);
}

// A grown package version makes the downloaded patches stale.
void CEnvRoot::CheckVersion(int32_t nVersion, const StringT& strPatchPath)
{
    CVariableSystem* vars = CVariableSystem::GetSingleton();
    const int32_t stored = LeadingNumber(vars->GetSysVariable(CVariableSystem::GV_VERSION));
    if (stored < nVersion) {
        CQoDirUtils::ClrContent(strPatchPath);
        vars->SetSysVariable(CVariableSystem::GV_RES_VER, "0");
    }
}

void CEnvRoot::SetSystemVariables(const EnvInfo& rInfo, const StringT& strPatchPath)
{
    CVariableSystem* vars = CVariableSystem::GetSingleton();
    vars->SetSysVariable(CVariableSystem::GV_VERSION, Decimal(rInfo.nVersion));
    vars->SetSysVariable(CVariableSystem::GV_RESPATH, rInfo.strResPath);
    vars->SetSysVariable(CVariableSystem::GV_DOCPATH, rInfo.strDocPath);
    vars->SetSysVariable(CVariableSystem::GV_PATCHPATH, strPatchPath);
    vars->SetSysVariable(CVariableSystem::GV_OPERATORPATH, rInfo.strOperatorPath);
    vars->SetSysVariable(CVariableSystem::GV_SCREENWIDTH, Decimal(rInfo.nScreenWidth));
    vars->SetSysVariable(CVariableSystem::GV_SCREENHEIGHT, Decimal(rInfo.nScreenHeight));
    vars->SetSysVariable(CVariableSystem::GV_DEVICE_NAME, rInfo.strDeviceName);
    vars->SetSysVariable(CVariableSystem::GV_PKG_IDENTIFIER, rInfo.strPkgIdentifier);
}

void CEnvRoot::ApplySystemFrameRates(uint8_t ucMaxRenderFrameRate, uint8_t ucProcessFrameRate)
{
    m_nFrameInterval = ucMaxRenderFrameRate ? 1000 / ucMaxRenderFrameRate : 1000;
    m_nProcessFrameRate = ucProcessFrameRate ? ucProcessFrameRate : 1;
}

void CEnvRoot::OnDestroy()
{
    CVariableSystem::ReleaseSingleton();
    CReflectSystem::ReleaseSingleton();
    CRelayEvent::ReleaseSingleton();
    CQoLua::ReleaseSingleton();
    IEnvConfig::ReleaseInstance();
    if (CQoPackageMgr::HasSingleton())
        QoPackagesClose(nullptr);
    CQoUtil::ReleaseSingleton();
    // A reload reads every resource afresh.
    if (m_bReloading) {
        engine::Director* director = engine::Director::getInstance();
        director->getTextureCache()->unbindAllImageAsync();
        director->purgeCachedData();
    }
}

void CEnvRoot::OnProcess()
{
    if (m_bReloading)
        ReloadAll();
    OnProcessOperate();
    if (IRelayEventListener* relay = GetRelayEvtListener())
        relay->OnProcess();
    if (CQoLua* lua = CQoLua::GetSingleton())
        lua->Process();
}

// Host clocks may run past 2^32 ms: the time goes through 64 bits and keeps
// its low 32 bits, like the runtime's own wrapping clock. Nothing outside the
// 64-bit range (or a NaN) reaches the conversion.
uint32_t CEnvRoot::TouchTimeMs(double dTime)
{
    if (!(dTime > -9.2e18 && dTime < 9.2e18))
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(dTime)));
}

// Every touch queued since the last step reaches the scripts, in order.
void CEnvRoot::OnProcessOperate()
{
    MOTION_EVENT event;
    while (m_touchEvent.PopTouchEvent(&event)) {
        QoOpteEvtArgs args(OperateType(event.nAction));
        args.m_nX = static_cast<int32_t>(event.fX);
        args.m_nY = static_cast<int32_t>(event.fY);
        m_calcuSpeed.CalcuInitSpeed(args, TouchTimeMs(event.dTime1));
        if (CQoLua* lua = CQoLua::GetSingleton()) {
            lua->CheckOperate();
            lua->OnOperateEvent(args);
        }
    }
}

CEnvRoot::EnvInfo CEnvRoot::StoredEnvInfo() const
{
    EnvInfo info;
    info.strUniqueId = m_strUniqueId;
    info.strIdfa = m_strIdfa;
    info.strVersionName = m_strVersionName;
    const CVariableSystem* vars = CVariableSystem::GetSingleton();
    if (!vars)
        return info;
    info.strResPath = vars->GetSysVariable(CVariableSystem::GV_RESPATH);
    info.strDocPath = vars->GetSysVariable(CVariableSystem::GV_DOCPATH);
    info.strOperatorPath = vars->GetSysVariable(CVariableSystem::GV_OPERATORPATH);
    info.strDeviceName = vars->GetSysVariable(CVariableSystem::GV_DEVICE_NAME);
    info.strPkgIdentifier = vars->GetSysVariable(CVariableSystem::GV_PKG_IDENTIFIER);
    info.nScreenWidth = LeadingNumber(vars->GetSysVariable(CVariableSystem::GV_SCREENWIDTH));
    info.nScreenHeight = LeadingNumber(vars->GetSysVariable(CVariableSystem::GV_SCREENHEIGHT));
    info.nVersion = LeadingNumber(vars->GetSysVariable(CVariableSystem::GV_VERSION));
    return info;
}

void CEnvRoot::ReloadAll()
{
    const EnvInfo info = StoredEnvInfo();
    // The host callbacks are registered once, at the first boot: they move
    // through the reload in a set of their own.
    CQoEvtSet saved;
    if (CReflectSystem* reflect = CReflectSystem::GetSingleton())
        reflect->CloneEvent(saved);
    OnDestroy();
    OnInit(info);
    if (CReflectSystem* reflect = CReflectSystem::GetSingleton())
        reflect->SetEvent(saved);
    if (CQoLua* lua = CQoLua::GetSingleton())
        lua->Startup();
    m_bReloading = false;
}

void CEnvRoot::OnMemoryLow(int nLevel)
{
    if (CQoLua* lua = CQoLua::GetSingleton())
        lua->OnMemoryLow(nLevel);
}

void CEnvRoot::ChangeGameViewSize(int nWidth, int nHeight)
{
    if (CQoLua* lua = CQoLua::GetSingleton())
        lua->ChangeGameViewSize(nWidth, nHeight);
}

void CEnvRoot::RegisterReflectEvent(int nEventId, const QoEvtFunc& handler)
{
    if (CReflectSystem* reflect = CReflectSystem::GetSingleton())
        reflect->RegisterEvent(nEventId, handler);
}

void CEnvRoot::OnNetworkStatusChanged(int nStatus, int nDetail)
{
    if (CQoLua* lua = CQoLua::GetSingleton())
        lua->OnNetworkStatusChanged(nStatus, nDetail);
}

void CEnvRoot::OnApplicationEnterBackground()
{
    if (IRelayEventListener* relay = GetRelayEvtListener()) {
        QoRelayEvtArgs args(RELAY_EVENT_ENTER_BACKGROUND, 0, 0, StringT());
        relay->OnRelayEvent(args);
    }
}

void CEnvRoot::OnApplicationEnterForeground()
{
    if (IRelayEventListener* relay = GetRelayEvtListener()) {
        QoRelayEvtArgs args(RELAY_EVENT_ENTER_FOREGROUND, 0, 0, StringT());
        relay->OnRelayEvent(args);
    }
}

void CEnvRoot::OnSetSdkFuncStatus(const StringT& strFunc, int nStatus)
{
    if (CQoLua* lua = CQoLua::GetSingleton())
        lua->SetSdkFuncStatus(strFunc, nStatus);
}

bool CEnvRoot::OnKeyDown(uint32_t uKey)
{
    if (uKey == kConsoleKey) {
        if (CQoLua* lua = CQoLua::GetSingleton())
            lua->SwitchConsole();
    }
    return true;
}

void CEnvRoot::UpdateMemoryInfo(
    uint32_t uUsed, uint32_t uVirtual, uint32_t uAvailable, int nWarningLev, float fCpuUsage)
{
    CQoUtil* util = CQoUtil::GetSingleton();
    if (!util)
        return;
    CQoUtil::MEM_INFO info;
    info.uMemUsed = uUsed;
    info.uMemVirtual = uVirtual;
    info.uMemAvailble = uAvailable;
    info.nWarningLev = nWarningLev;
    info.fCpuUsage = fCpuUsage;
    util->SetCurrentMem(info);
}

IRelayEventListener* CEnvRoot::GetRelayEvtListener()
{
    return CRelayEvent::GetSingleton();
}
