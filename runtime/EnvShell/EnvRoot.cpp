#include "EnvRoot.h"

#include "EngineDelegate.h"
#include "EnvBootTable.h"
#include "GameMisc/RelayEvent.h"
#include "GameNet/NetMgr.h"
#include "GameScript/QoLua.h"
#include "GameSystem/ReflectSystem.h"
#include "GameSystem/VariableSystem.h"
#include "IEnvConfig.h"
#include "KFDBSystem.h"
#include "QoDirUtils.h"
#include "QoFileAccess.h"
#include "QoLog.h"
#include "QoPackageMgr.h"
#include "QoUtil.h"

#include <cmath>
#include <engine/Director.h>
#include <engine/Log.h>
#include <limits>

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

// Toward zero, saturated to the 32-bit range; NaN gives 0. A plain cast of a
// float outside the range is undefined, and the processors differ: x86 gives
// the lowest value for all of them, ARM saturates.
int32_t TruncatedPosition(float fValue)
{
    if (std::isnan(fValue))
        return 0;
    if (fValue >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (fValue <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(fValue);
}

const uint32_t kConsoleKey = 41;

template <class T> bool Create(const EnvBootContext&)
{
    return T::CreateSingleton();
}

template <class T> void Release(CEnvRoot&)
{
    T::ReleaseSingleton();
}

bool InitVariables(const EnvBootContext& context)
{
    return CVariableSystem::GetSingleton()->Init(context.rInfo.strDocPath);
}

// A grown package version makes the downloaded patches stale.
bool CheckVersion(const EnvBootContext& context)
{
    CVariableSystem* vars = CVariableSystem::GetSingleton();
    const int32_t stored = LeadingNumber(vars->GetSysVariable(CVariableSystem::GV_VERSION));
    if (stored < context.rInfo.nVersion) {
        CQoDirUtils::ClrContent(context.strPatchPath);
        vars->SetSysVariable(CVariableSystem::GV_RES_VER, "0");
    }
    return true;
}

bool SetSystemVariables(const EnvBootContext& context)
{
    const IEnvAdapter::EnvInfo& rInfo = context.rInfo;
    CVariableSystem* vars = CVariableSystem::GetSingleton();
    vars->SetSysVariable(CVariableSystem::GV_VERSION, Decimal(rInfo.nVersion));
    vars->SetSysVariable(CVariableSystem::GV_RESPATH, rInfo.strResPath);
    vars->SetSysVariable(CVariableSystem::GV_DOCPATH, rInfo.strDocPath);
    vars->SetSysVariable(CVariableSystem::GV_PATCHPATH, context.strPatchPath);
    vars->SetSysVariable(CVariableSystem::GV_OPERATORPATH, rInfo.strOperatorPath);
    vars->SetSysVariable(CVariableSystem::GV_SCREENWIDTH, Decimal(rInfo.nScreenWidth));
    vars->SetSysVariable(CVariableSystem::GV_SCREENHEIGHT, Decimal(rInfo.nScreenHeight));
    vars->SetSysVariable(CVariableSystem::GV_DEVICE_NAME, rInfo.strDeviceName);
    vars->SetSysVariable(CVariableSystem::GV_PKG_IDENTIFIER, rInfo.strPkgIdentifier);
    return true;
}

// Android ends background apps without a teardown: unless the version just
// written is on disk, the next start finds none and empties the patch folder.
// A failed save leaves that to the teardown's save, as before.
bool SaveSystemVariables(const EnvBootContext&)
{
    return CVariableSystem::GetSingleton()->SaveSysVariable();
}

bool MountPackages(const EnvBootContext& context)
{
    return QOR_OK == QoPackagesInit(context.rInfo.strResPath.c_str(), context.strPatchPath.c_str());
}

bool InitUtil(const EnvBootContext&)
{
    return CQoUtil::GetSingleton()->Init();
}

bool CreateConfig(const EnvBootContext& context)
{
    return IEnvConfig::CreateInstance(context.rInfo.strResPath);
}

// Without the System table's first record the frame rates keep their defaults.
bool ApplySystemTable(const EnvBootContext& context)
{
    const KFDBFile* file = KFDBGetDataFile(FDB_SYSTEM_IDX);
    const void* record = file ? file->GetRecordByIdx(0) : nullptr;
    if (!record)
        return true;
    const FDB_SYSTEM* system = static_cast<const FDB_SYSTEM*>(record);
    context.root.ApplySystemFrameRates(system->ucMaxRenderFrameRate, system->ucProcessFrameRate);
    return true;
}

bool InitLua(const EnvBootContext&)
{
    return CQoLua::GetSingleton()->Init();
}

void ReleaseConfig(CEnvRoot&)
{
    IEnvConfig::ReleaseInstance();
}

bool InitNetMgr(const EnvBootContext&)
{
    return CNetMgr::GetSingleton()->Init();
}

// Without a package manager there is nothing to close (and nothing to say).
void ClosePackages(CEnvRoot&)
{
    if (CQoPackageMgr::HasSingleton())
        QoPackagesClose(nullptr);
}

// A reload reads every resource afresh.
void PurgeEngineCaches(CEnvRoot& root)
{
    if (!root.IsReloading())
        return;
    engine::Director* director = engine::Director::getInstance();
    director->getTextureCache()->unbindAllImageAsync();
    director->purgeCachedData();
}

using Row = EnvBootRow;

// The lifecycle, phase by phase. The first five boot steps run in OnInit
// before the table (they cannot fail, and give the patch folder the rest
// need); the table runs the boot from the variable store on. The teardown runs
// the releases by rank.
const std::vector<Row>& BootRows()
{
    static const std::vector<Row> rows = {
        Row("Launch", "director setup", __LINE__),
        Row("Launch", "design resolution", __LINE__),
        Row("Launch", "empty scene", __LINE__),
        Row("Launch", "environment record", __LINE__),
        Row("Launch", "CEnvRelay::InitEngine", __LINE__),
        Row("Launch", "CEnvRelay::OnAutoPatch(0)", __LINE__),
        Row("Launch", "CEnvRelay::SetDeviceToken(1, device id)", __LINE__),

        Row("InitEngine", "IQoMemery::CreateInstance", __LINE__),
        Row("InitEngine", "IEnvAdapter::CreateInstance", __LINE__),
        Row("InitEngine", "OnInit", __LINE__),
        Row("InitEngine", "CEnvCallbackFunc::Init", __LINE__),

        Row("OnInit", "unique id, idfa, version name", __LINE__),
        Row("OnInit", "engine log hook", __LINE__),
        Row("OnInit", "LogInit", __LINE__),
        Row("OnInit", "document folder", __LINE__),
        Row("OnInit", "patch folder", __LINE__),
        Row("OnInit", "CVariableSystem", __LINE__)
            .Runs(&Create<CVariableSystem>, "CVariableSystem::CreateSingleton()")
            .Inits("CVariableSystem::Init", &InitVariables,
                "SINGLETON(CVariableSystem).Init( rInfo.strDocPath )")
            .Releases(3, &Release<CVariableSystem>),
        Row("OnInit", "version check", __LINE__).Runs(&CheckVersion),
        Row("OnInit", "system variables", __LINE__).Runs(&SetSystemVariables),
        Row("OnInit", "save system variables", __LINE__).Runs(&SaveSystemVariables),
        Row("OnInit", "QoPackagesInit", __LINE__)
            .Runs(
                &MountPackages, "QOR_OK == QoPackagesInit( rInfo.strResPath.c_str(), strPatchPath.c_str() )")
            .Releases(8, &ClosePackages, "QoPackagesClose"),
        // The utility singleton reads its string resources and font through
        // the packages just mounted, when it is made.
        Row("OnInit", "CQoUtil", __LINE__)
            .Runs(&Create<CQoUtil>, "CQoUtil::CreateSingleton()")
            .Releases(9, &Release<CQoUtil>),
        Row("OnInit", "CQoUtil string resources and font", __LINE__),
        Row("OnInit", "CQoUtil::Init", __LINE__).Runs(&InitUtil, "SINGLETON( CQoUtil ).Init( )"),
        Row("OnInit", "IEnvConfig::CreateInstance", __LINE__)
            .Runs(&CreateConfig, "IEnvConfig::CreateInstance( rInfo.strResPath )")
            .Releases(7, &ReleaseConfig, "IEnvConfig::ReleaseInstance"),
        Row("OnInit", "frame rates from the System table", __LINE__).Runs(&ApplySystemTable),
        // The scripts' state is set up here; the scripts start on the first
        // process step, when the launch's autopatch event is delivered.
        Row("OnInit", "CQoLua", __LINE__)
            .Runs(&Create<CQoLua>, "CQoLua::CreateSingleton()")
            .Inits("CQoLua::Init", &InitLua, "SINGLETON(CQoLua).Init()")
            .Releases(6, &Release<CQoLua>),
        Row("OnInit", "CRelayEvent", __LINE__)
            .Runs(&Create<CRelayEvent>, "CRelayEvent::CreateSingleton()")
            .Releases(5, &Release<CRelayEvent>),
        Row("OnInit", "CReflectSystem", __LINE__)
            .Runs(&Create<CReflectSystem>, "CReflectSystem::CreateSingleton()")
            .Releases(4, &Release<CReflectSystem>),
        // The channel's Init makes the network and the HTTP service; its
        // release joins both threads before the script host goes.
        Row("OnInit", "CNetMgr", __LINE__)
            .Runs(&Create<CNetMgr>, "CNetMgr::CreateSingleton()")
            .Inits("CNetMgr::Init", &InitNetMgr, "SINGLETON(CNetMgr).Init()")
            .Releases(2, &Release<CNetMgr>),
        // The engine's file and sprite hooks read through the packages and
        // the SpriteMap table, so they come after both; the teardown takes the
        // sprite hook away before anything it reads goes.
        Row("OnInit", "CEngineDelegate", __LINE__)
            .Runs(&Create<CEngineDelegate>, "CEngineDelegate::CreateSingleton()")
            .Releases(1, &Release<CEngineDelegate>),

        Row("OnProcess", "ReloadAll when requested", __LINE__),
        Row("OnProcess", "touch input", __LINE__),
        Row("OnProcess", "relay events", __LINE__),
        Row("OnProcess", "CQoLua::Process", __LINE__),
        Row("OnProcess", "CNetMgr::Process", __LINE__),

        Row("ReloadAll", "environment record", __LINE__),
        Row("ReloadAll", "CReflectSystem::CloneEvent", __LINE__),
        Row("ReloadAll", "version name", __LINE__),
        Row("ReloadAll", "OnDestroy", __LINE__),
        Row("ReloadAll", "OnInit", __LINE__),
        Row("ReloadAll", "CReflectSystem::SetEvent", __LINE__),
        Row("ReloadAll", "CQoLua::Startup", __LINE__),
        Row("ReloadAll", "clear reloading flag", __LINE__),

        Row("OnDestroy", "engine cache purge while reloading", __LINE__).Releases(10, &PurgeEngineCaches),

        Row("Root", "touch queue (CTouchEvent)", __LINE__),
        Row("Root", "speed calculator (CCalcuSpeed)", __LINE__),
        Row("Root", "IInputEventListener", __LINE__),
    };
    return rows;
}

} // namespace

const std::vector<CEnvRoot::EnvStep>& CEnvRoot::GetEnvSteps()
{
    static const std::vector<EnvStep> steps = ListBootSteps(BootRows());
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
    const EnvBootContext context { rInfo, strPatchPath, *this };
    return RunBootPhase(BootRows(), "OnInit", QO_SOURCE_PATH, context);
}

void CEnvRoot::ApplySystemFrameRates(uint8_t ucMaxRenderFrameRate, uint8_t ucProcessFrameRate)
{
    m_nFrameInterval = ucMaxRenderFrameRate ? 1000 / ucMaxRenderFrameRate : 1000;
    m_nProcessFrameRate = ucProcessFrameRate ? ucProcessFrameRate : 1;
}

void CEnvRoot::OnDestroy()
{
    RunReleases(BootRows(), *this);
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
    // After the scripts' own step: at most one HTTP result and one channel
    // event reach them per step.
    if (CNetMgr* net = CNetMgr::GetSingleton())
        net->Process();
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

QoOpteEvtArgs CEnvRoot::OperateEvent(const MOTION_EVENT& rEvent)
{
    QoOpteEvtArgs args(OperateType(rEvent.nAction));
    args.m_nX = TruncatedPosition(rEvent.fX);
    args.m_nY = TruncatedPosition(rEvent.fY);
    return args;
}

// Every touch queued since the last step reaches the scripts, in order.
void CEnvRoot::OnProcessOperate()
{
    MOTION_EVENT event;
    while (m_touchEvent.PopTouchEvent(&event)) {
        QoOpteEvtArgs args = OperateEvent(event);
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
