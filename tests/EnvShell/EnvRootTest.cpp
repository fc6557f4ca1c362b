#include "EnvRoot.h"

#include "EngineDelegate.h"
#include "GameMisc/RelayEvent.h"
#include "GameNet/NetMgr.h"
#include "GameScript/QoLua.h"
#include "GameSystem/ReflectSystem.h"
#include "GameSystem/VariableSystem.h"
#include "IEnvConfig.h"
#include "IQoHttp.h"
#include "IQoNetwork.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "LuaCallRecorder.h"
#include "MountedRes.h"
#include "QoDirUtils.h"
#include "QoFileAccess.h"
#include "QoLog.h"
#include "QoPackageMgr.h"
#include "QoTableFixture.h"
#include "QoUtil.h"
#include "StrRes.h"
#include "TEvent.h"
#include "TempDir.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <engine/Director.h>
#include <engine/FileUtils.h>
#include <engine/Log.h>
#include <engine/Sprite.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

using V = CVariableSystem;

// The managers the boot creates today, with what a test needs to probe them.
struct ManagerProbe {
    const char* szName;
    bool (*has)();
    bool (*create)();
    void (*release)();
    // The condition text of the check line its failing step writes.
    const char* szCheck;
    // Whether an instance made before the boot makes its step fail; the
    // package manager is kept and mounted again instead.
    bool bRefusesEarlierInstance;
    // The line the refused second creation writes.
    std::string strTwiceLine = kSingletonTwice;
};

const ManagerProbe kManagers[] = {
    { "CVariableSystem", &V::HasSingleton, &V::CreateSingleton, &V::ReleaseSingleton,
        "CVariableSystem::CreateSingleton()", true },
    { "QoPackagesInit", &CQoPackageMgr::HasSingleton, &CQoPackageMgr::CreateSingleton,
        &CQoPackageMgr::ReleaseSingleton, "", false },
    { "CQoUtil", &CQoUtil::HasSingleton, &CQoUtil::CreateSingleton, &CQoUtil::ReleaseSingleton,
        "CQoUtil::CreateSingleton()", true },
    { "IEnvConfig::CreateInstance", [] { return IEnvConfig::GetInstance() != nullptr; },
        [] { return IEnvConfig::CreateInstance(""); }, &IEnvConfig::ReleaseInstance,
        "IEnvConfig::CreateInstance( rInfo.strResPath )", true },
    { "CQoLua", &CQoLua::HasSingleton, &CQoLua::CreateSingleton, &CQoLua::ReleaseSingleton,
        "CQoLua::CreateSingleton()", true },
    { "CRelayEvent", &CRelayEvent::HasSingleton, &CRelayEvent::CreateSingleton,
        &CRelayEvent::ReleaseSingleton, "CRelayEvent::CreateSingleton()", true },
    { "CReflectSystem", &CReflectSystem::HasSingleton, &CReflectSystem::CreateSingleton,
        &CReflectSystem::ReleaseSingleton, "CReflectSystem::CreateSingleton()", true },
    { "CNetMgr", &CNetMgr::HasSingleton, &CNetMgr::CreateSingleton, &CNetMgr::ReleaseSingleton,
        "CNetMgr::CreateSingleton()", true },
    { "CEngineDelegate", &CEngineDelegate::HasSingleton, &CEngineDelegate::CreateSingleton,
        &CEngineDelegate::ReleaseSingleton, "CEngineDelegate::CreateSingleton()", true },
};

const ManagerProbe* FindManager(const std::string& name)
{
    for (const ManagerProbe& probe : kManagers) {
        if (name == probe.szName)
            return &probe;
    }
    return nullptr;
}

std::vector<CEnvRoot::EnvStep> StepsOf(const std::string& phase)
{
    std::vector<CEnvRoot::EnvStep> steps;
    for (const CEnvRoot::EnvStep& step : CEnvRoot::GetEnvSteps()) {
        if (phase == step.szPhase)
            steps.push_back(step);
    }
    return steps;
}

struct tm July9th2013()
{
    struct tm day = {};
    day.tm_year = 113;
    day.tm_mon = 6;
    day.tm_mday = 9;
    day.tm_hour = 12;
    return day;
}

class EnvRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_info.nScreenWidth = 640;
        m_info.nScreenHeight = 960;
        m_info.strResPath = m_dir / "res/";
        m_info.strDocPath = m_dir / "doc/";
        m_info.strDeviceName = "Pixel 7";
        m_info.nVersion = 7;
        m_info.strUniqueId = "device-1";
        m_info.strVersionName = "1.7.0";
        m_info.strOperatorPath = m_dir / "op/";
        m_info.strPkgIdentifier = "com.velmora.qo";
        ASSERT_TRUE(CEnvRoot::CreateSingleton());
    }

    void TearDown() override
    {
        Root().OnDestroy();
        CEnvRoot::ReleaseSingleton();
        engine::SetLogHook(nullptr);
        LogInit("");
        if (engine::Director::hasInstance())
            engine::Director::destroyInstance();
    }

    static CEnvRoot& Root() { return *CEnvRoot::GetSingleton(); }
    static V& Vars() { return *V::GetSingleton(); }
    std::string Doc(const std::string& relative = "") const { return m_info.strDocPath + relative; }

    // A document folder from an earlier run, with its variable file.
    void SeedVariableFile(const std::string& text)
    {
        ASSERT_TRUE(CQoDirUtils::MkDir(Doc()));
        ASSERT_TRUE(CQoDirUtils::MkDir(Doc("var/")));
        ASSERT_TRUE(WriteFileText(Doc("var/Variable.xml"), text));
    }

    void SeedPatchFolder()
    {
        ASSERT_TRUE(CQoDirUtils::MkDir(Doc("Patch/")));
        ASSERT_TRUE(CQoDirUtils::MkDir(Doc("Patch/sub/")));
        ASSERT_TRUE(WriteFileText(Doc("Patch/a.pak"), "a"));
        ASSERT_TRUE(WriteFileText(Doc("Patch/sub/b.pak"), "b"));
    }

    std::vector<StringT> PatchContent() const
    {
        std::vector<StringT> files;
        CQoDirUtils::GetFileName(files, Doc("Patch/"));
        return files;
    }

    TempDir m_dir;
    IEnvAdapter::EnvInfo m_info;
};

TEST_F(EnvRootTest, BootCreatesFoldersManagersAndInstallsTheLogs)
{
    LogCapture log;
    ASSERT_TRUE(Root().OnInit(m_info));
    EXPECT_FALSE(log.Contains("*IF_NOT("));
    for (const ManagerProbe& probe : kManagers)
        EXPECT_TRUE(probe.has()) << probe.szName;
    EXPECT_TRUE(CQoDirUtils::DirStat(Doc("Patch/")));
    EXPECT_TRUE(CQoDirUtils::DirStat(Doc("var/")));
    EXPECT_EQ(&EngineWriteLog, engine::GetLogHook());
    // Without a System table the frame rates keep their defaults.
    EXPECT_EQ(16, Root().GetFrameInterval());
    EXPECT_EQ(60, Root().GetProcessFrameRate());

    QoLogSetCalendar(&July9th2013);
    WriteLog("a line after the boot");
    QoLogSetCalendar(nullptr);
    EXPECT_NE(std::string::npos,
        ReadFileText(Doc("2013_7_9.log")).find("a line after the boot -- 2013-7-9 12:0:0"));
}

// The boot puts the engine's reads under the file layer and its sprites under
// the SpriteMap table; the teardown takes the sprite hook away and leaves the
// file hook, which the engine may still use.
TEST_F(EnvRootTest, BootInstallsTheEngineHooksAndTheTeardownKeepsOnlyTheFileHook)
{
    engine::FileUtils::getInstance()->setDelegate(nullptr);
    ASSERT_TRUE(Root().OnInit(m_info));
    engine::FileUtilsDelegate* files = engine::FileUtils::getInstance()->getDelegate();
    EXPECT_NE(nullptr, files);
    EXPECT_NE(nullptr, engine::Sprite::getCreateDelegate());

    Root().OnDestroy();
    EXPECT_FALSE(CEngineDelegate::HasSingleton());
    EXPECT_EQ(nullptr, engine::Sprite::getCreateDelegate());
    EXPECT_EQ(files, engine::FileUtils::getInstance()->getDelegate());
    engine::FileUtils::getInstance()->setDelegate(nullptr);
}

// Every built boot step is accounted for: a manager the tests can probe, or
// one of the steps below. A step that gets built must be added here.
TEST_F(EnvRootTest, EveryBuiltStepIsKnownToTheTests)
{
    const std::set<std::string> plainBootSteps = { "unique id, idfa, version name", "engine log hook",
        "LogInit", "document folder", "patch folder", "CVariableSystem::Init", "version check",
        "system variables", "save system variables", "CQoUtil string resources and font", "CQoUtil::Init",
        "frame rates from the System table", "CQoLua::Init", "CNetMgr::Init" };
    const std::set<std::string> plainTeardownSteps
        = { "IEnvConfig::ReleaseInstance", "QoPackagesClose", "engine cache purge while reloading" };
    for (const CEnvRoot::EnvStep& step : StepsOf("OnInit"))
        EXPECT_TRUE(FindManager(step.szStep) || plainBootSteps.count(step.szStep)) << step.szStep;
    for (const CEnvRoot::EnvStep& step : StepsOf("OnDestroy"))
        EXPECT_TRUE(FindManager(step.szStep) || plainTeardownSteps.count(step.szStep)) << step.szStep;
}

// The boot and the teardown run their steps in a fixed order; the listing
// names them in that order.
TEST(EnvRootSteps, BootAndTeardownKeepTheirFixedOrder)
{
    const auto names = [](const char* phase) {
        std::vector<std::string> list;
        for (const CEnvRoot::EnvStep& step : StepsOf(phase))
            list.push_back(step.szStep);
        return list;
    };
    EXPECT_EQ(names("OnInit"),
        (std::vector<std::string> { "unique id, idfa, version name", "engine log hook", "LogInit",
            "document folder", "patch folder", "CVariableSystem", "CVariableSystem::Init", "version check",
            "system variables", "save system variables", "QoPackagesInit", "CQoUtil",
            "CQoUtil string resources and font", "CQoUtil::Init", "IEnvConfig::CreateInstance",
            "frame rates from the System table", "CQoLua", "CQoLua::Init", "CRelayEvent", "CReflectSystem",
            "CNetMgr", "CNetMgr::Init", "CEngineDelegate" }));
    EXPECT_EQ(names("OnProcess"),
        (std::vector<std::string> { "ReloadAll when requested", "touch input", "relay events",
            "CQoLua::Process", "CNetMgr::Process" }));
    EXPECT_EQ(names("OnDestroy"),
        (std::vector<std::string> { "CEngineDelegate", "CNetMgr", "CVariableSystem", "CReflectSystem",
            "CRelayEvent", "CQoLua", "IEnvConfig::ReleaseInstance", "QoPackagesClose", "CQoUtil",
            "engine cache purge while reloading" }));
}

namespace {

// Whether a SIGPIPE now runs a handler: neither the default (the process
// would end on a write to a reset connection) nor "ignore".
bool SigpipeHasAHandler()
{
    struct sigaction now { };
    sigaction(SIGPIPE, nullptr, &now);
    return now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
}

} // namespace

// The channel's step runs the network (its thread waiting for a socket) and
// the HTTP service, both answering to the channel; a reload makes them afresh
// and the teardown takes both away. A service the scripts released is not
// missed by the process step or the teardown.
TEST_F(EnvRootTest, TheChannelStepRunsTheNetworkAndTheHttpService)
{
    // The script modules set "ignore" on every boot before the channel's step.
    signal(SIGPIPE, SIG_DFL);
    ASSERT_TRUE(Root().OnInit(m_info));
    ASSERT_NE(nullptr, IQoNetwork::GetInstance());
    EXPECT_EQ(static_cast<IQoNetwork::Listener*>(CNetMgr::GetSingleton()),
        IQoNetwork::GetInstance()->GetListener());
    EXPECT_NE(nullptr, IQoHttp::GetInstance());
    EXPECT_TRUE(SigpipeHasAHandler());

    signal(SIGPIPE, SIG_DFL);
    Root().SetReloadAll();
    Root().OnProcess();
    EXPECT_TRUE(SigpipeHasAHandler());
    ASSERT_NE(nullptr, IQoNetwork::GetInstance());
    EXPECT_EQ(static_cast<IQoNetwork::Listener*>(CNetMgr::GetSingleton()),
        IQoNetwork::GetInstance()->GetListener());
    EXPECT_NE(nullptr, IQoHttp::GetInstance());

    LogCapture log;
    IQoHttp::ReleaseInstance();
    Root().OnProcess();
    Root().OnDestroy();
    EXPECT_EQ(nullptr, IQoNetwork::GetInstance());
    EXPECT_EQ(nullptr, IQoHttp::GetInstance());
    EXPECT_FALSE(CNetMgr::HasSingleton());
    for (const std::string& line : log.Lines())
        EXPECT_EQ(std::string::npos, line.find("*ASSERT(")) << line;
}

// The managers come up in the listed order: when one of them cannot be
// created, the ones listed before it exist and none listed after it does.
TEST_F(EnvRootTest, BootCreatesManagersInListedOrderAndStopsAtAFailure)
{
    std::vector<const ManagerProbe*> order;
    for (const CEnvRoot::EnvStep& step : StepsOf("OnInit")) {
        if (const ManagerProbe* probe = FindManager(step.szStep))
            order.push_back(probe);
    }
    ASSERT_EQ(std::size(kManagers), order.size());

    for (size_t failing = 0; failing < order.size(); ++failing) {
        if (!order[failing]->bRefusesEarlierInstance)
            continue;
        SCOPED_TRACE(order[failing]->szName);
        for (const ManagerProbe* probe : order)
            probe->release();
        ASSERT_TRUE(order[failing]->create());
        LogCapture log;
        EXPECT_FALSE(Root().OnInit(m_info));
        EXPECT_EQ(1u, CountLinesLike(log, order[failing]->strTwiceLine));
        EXPECT_EQ(1u, CountLinesLike(log, RootCheckLine(order[failing]->szCheck)));
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(i <= failing, order[i]->has()) << order[i]->szName;
    }
}

// The packages are mounted before the utility singleton reads its texts and
// font through them; a reload reads them afresh (here from the patch folder),
// and the teardown unmounts them and takes the texts away.
TEST_F(EnvRootTest, BootServesStringResourcesAndFontFromTheMountedPackage)
{
    ASSERT_TRUE(MakeResFolder(m_info.strResPath, "ini.pak",
        { { "ini/strres.ini", "1001=Hello = World\r\n" }, { "ini/font.ini", "android=Droid Sans|22\r\n" } }));
    {
        LogCapture log;
        ASSERT_TRUE(Root().OnInit(m_info));
        EXPECT_FALSE(log.Contains("*IF_NOT("));
        EXPECT_FALSE(log.Contains("Wrong Font.ini settings!"));
    }
    ASSERT_TRUE(CQoPackageMgr::HasSingleton());
    EXPECT_EQ(1u, CQoPackageMgr::GetSingleton()->GetPackageCount());
    EXPECT_STREQ("Hello = World", QoGetStr(1001));
    EXPECT_STREQ("SE:7", QoGetStr(7));
    EXPECT_STREQ("Droid Sans", CQoUtil::GetSingleton()->GetDefaultFontName());
    EXPECT_EQ(22u, CQoUtil::GetSingleton()->GetFontSize());

    ASSERT_TRUE(WriteFiles(Doc("Patch/"), { { "ini/strres.ini", "1001=patched\n" } }));
    Root().SetReloadAll();
    Root().OnProcess();
    EXPECT_STREQ("patched", QoGetStr(1001));
    EXPECT_EQ(1u, CQoPackageMgr::GetSingleton()->GetPackageCount());

    Root().OnDestroy();
    EXPECT_FALSE(CQoPackageMgr::HasSingleton());
    EXPECT_STREQ("", QoGetStr(1001));
    // A second teardown finds nothing to release and says nothing.
    LogCapture log;
    Root().OnDestroy();
    EXPECT_TRUE(log.Lines().empty());
}

// Without a package list nothing is mounted: the boot goes on with empty
// string resources, no font and empty tables.
TEST_F(EnvRootTest, BootWithoutPackagesHasNoTextsAndNoFont)
{
    ASSERT_TRUE(WriteFiles(m_info.strResPath, { { "ini/strres.ini", "1001=loose\n" } }));
    LogCapture log;
    ASSERT_TRUE(Root().OnInit(m_info));
    EXPECT_TRUE(CQoPackageMgr::HasSingleton());
    EXPECT_EQ(0u, CQoPackageMgr::GetSingleton()->GetPackageCount());
    EXPECT_STREQ("SE:1001", QoGetStr(1001));
    EXPECT_STREQ("", CQoUtil::GetSingleton()->GetDefaultFontName());
    EXPECT_EQ(0u, CQoUtil::GetSingleton()->GetFontSize());
    EXPECT_FALSE(log.Contains("*IF_NOT("));
    EXPECT_TRUE(log.Contains("KFDBSystem : Open System failed! Can't not find file!."));
    EXPECT_EQ(16, Root().GetFrameInterval());
    EXPECT_EQ(60, Root().GetProcessFrameRate());
}

// A package manager made before the boot does not fail the mount step: it is
// kept, and the boot mounts its resource folder into it.
TEST_F(EnvRootTest, APackageManagerFromBeforeTheBootIsKept)
{
    ASSERT_TRUE(MakeResFolder(m_info.strResPath, "ini.pak", { { "ini/strres.ini", "1=from the boot\n" } }));
    ASSERT_EQ(QOR_OK, QoPackagesInit((m_dir / "elsewhere/").c_str(), (m_dir / "elsewhere/").c_str()));
    LogCapture log;
    ASSERT_TRUE(Root().OnInit(m_info));
    EXPECT_EQ(1u, CountLinesLike(log, kSingletonTwice));
    EXPECT_FALSE(log.Contains("*IF_NOT("));
    EXPECT_STREQ("from the boot", QoGetStr(1));
}

TEST_F(EnvRootTest, UniqueIdLosesSpacesTabsAndReturnsAtBothEndsOnly)
{
    struct Case {
        const char* given;
        const char* stored;
    };
    for (const Case& c : { Case { " abc\t\r", "abc" }, Case { "abc\n", "abc\n" },
             Case { "\t\r\n id 9 \r", "\n id 9" }, Case { " \t\r", "" }, Case { "", "" } }) {
        SCOPED_TRACE(c.given);
        m_info.strUniqueId = c.given;
        m_info.strIdfa = " idfa ";
        m_info.strVersionName = " 1.7 ";
        ASSERT_TRUE(Root().OnInit(m_info));
        EXPECT_EQ(c.stored, Root().GetUniqueId());
        EXPECT_EQ(" idfa ", Root().GetIdfa());
        EXPECT_EQ(" 1.7 ", Root().GetVersionName());
        Root().OnDestroy();
    }
}

TEST_F(EnvRootTest, VersionCheckEmptiesThePatchFolderOnlyWhenTheVersionGrew)
{
    struct Case {
        int32_t nVersion;
        const char* stored; // null: no GV_Version in the file
        bool bEmptied;
    };
    for (const Case& c : { Case { 7, "5", true }, Case { 7, "7", false }, Case { 7, "9", false },
             Case { 1, nullptr, true }, Case { 0, nullptr, false }, Case { 12, "9", true },
             Case { 7, "6rc2", true }, Case { 7, "x", true } }) {
        SCOPED_TRACE(std::to_string(c.nVersion) + " over " + (c.stored ? c.stored : "(none)"));
        TempDir dir;
        m_info.strDocPath = dir / "doc/";
        m_info.nVersion = c.nVersion;
        const std::string version = c.stored ? StringT().Format(" GV_Version=\"%s\"", c.stored) : "";
        SeedVariableFile("<Con" + version + " GV_Res_Version=\"12\"/>");
        SeedPatchFolder();

        ASSERT_TRUE(Root().OnInit(m_info));
        EXPECT_EQ(c.bEmptied, PatchContent().empty());
        EXPECT_TRUE(CQoDirUtils::DirStat(Doc("Patch/")));
        EXPECT_EQ(c.bEmptied ? "0" : "12", Vars().GetSysVariable(V::GV_RES_VER));
        EXPECT_EQ(std::to_string(c.nVersion), Vars().GetSysVariable(V::GV_VERSION));
        Root().OnDestroy();
        LogInit("");
    }
}

TEST_F(EnvRootTest, BootWritesTheSystemVariablesAndTeardownSavesThem)
{
    ASSERT_TRUE(Root().OnInit(m_info));
    struct Case {
        int id;
        std::string value;
    };
    for (const Case& c : { Case { V::GV_VERSION, "7" }, Case { V::GV_RESPATH, m_info.strResPath },
             Case { V::GV_DOCPATH, m_info.strDocPath }, Case { V::GV_PATCHPATH, Doc("Patch/") },
             Case { V::GV_OPERATORPATH, m_info.strOperatorPath }, Case { V::GV_SCREENWIDTH, "640" },
             Case { V::GV_SCREENHEIGHT, "960" }, Case { V::GV_DEVICE_NAME, "Pixel 7" },
             Case { V::GV_PKG_IDENTIFIER, "com.velmora.qo" }, Case { V::GV_RES_VER, "0" } })
        EXPECT_EQ(c.value, Vars().GetSysVariable(c.id)) << c.id;

    Root().OnDestroy();
    for (const ManagerProbe& probe : kManagers)
        EXPECT_FALSE(probe.has()) << probe.szName;
    EXPECT_EQ("<Con GV_Version=\"7\"\n\t\tGV_Res_Version=\"0\"/>\n\n", ReadFileText(Doc("var/Variable.xml")));
    Root().OnDestroy();
}

// The boot reads the rates from the System table of a resource folder as the
// game ships it: configuration scripts and table files in their packages.
TEST_F(EnvRootTest, BootTakesFrameRatesFromTheSystemTable)
{
    const std::string header = "ucFontAnti,ucFrameRate,ucNetThruput,ucProcessFrameRate,ucMinRenderFrameRate,"
                               "ucMaxRenderFrameRate,uMaxLeaveTime\n";
    struct Case {
        const char* rows;
        int nInterval;
        int nRate;
    };
    for (const Case& c : { Case { "1,1,1,25,10,30,5\n", 33, 25 }, Case { "0,0,0,0,0,0,0\n", 1000, 1 },
             Case { "0,0,0,20,0,50,0\n0,0,0,1,0,1,0\n", 20, 20 }, Case { "", 16, 60 } }) {
        SCOPED_TRACE(c.rows);
        TempDir dir;
        m_info.strResPath = dir / "res/";
        const std::string table = dir / "System.sql";
        ASSERT_TRUE(BuildTable(header + c.rows, table, "System"));
        ASSERT_TRUE(WriteFiles(dir / "tree/",
            { { "script/EnvConfig.lua", "" }, { "script/GameConfig.lua", "" },
                { "db/System.sql", ReadFileText(table) } }));
        ASSERT_TRUE(WriteFiles(m_info.strResPath, { { "ini/data.ini", "script.pak\ndb.pak\n" } }));
        ASSERT_TRUE(MakePackage(m_info.strResPath + "script.pak", dir / "tree/", { "script" }));
        ASSERT_TRUE(MakePackage(m_info.strResPath + "db.pak", dir / "tree/", { "db" }));

        LogCapture log;
        ASSERT_TRUE(Root().OnInit(m_info));
        EXPECT_FALSE(log.Contains("*IF_NOT("));
        EXPECT_FALSE(log.Contains("Open System failed"));
        EXPECT_EQ(c.nInterval, Root().GetFrameInterval());
        EXPECT_EQ(c.nRate, Root().GetProcessFrameRate());
        // The scripts reach the same table through the database's globals.
        lua_State* L = CQoLua::GetSingleton()->GetState();
        ASSERT_EQ(0,
            luaL_dostring(L,
                "return tostring(KFDBGetRecordAmt('System')) .. ':' .. type((KFDBGetRecordByIdx('System', "
                "1)))"))
            << lua_tostring(L, -1);
        const auto rows = std::count(c.rows, c.rows + std::strlen(c.rows), '\n');
        EXPECT_EQ(std::to_string(rows) + (rows ? ":table" : ":nil"), lua_tostring(L, -1));
        lua_pop(L, 1);
        Root().OnDestroy();
        EXPECT_EQ(nullptr, IEnvConfig::GetInstance());
        // A fresh root for the next case, with the default rates.
        CEnvRoot::ReleaseSingleton();
        ASSERT_TRUE(CEnvRoot::CreateSingleton());
        LogInit("");
    }
}

TEST_F(EnvRootTest, FrameRatesFromTheSystemRecord)
{
    struct Case {
        uint8_t ucMaxRender;
        uint8_t ucProcess;
        int nInterval;
        int nRate;
    };
    for (const Case& c : { Case { 30, 30, 33, 30 }, Case { 0, 0, 1000, 1 }, Case { 100, 60, 10, 60 },
             Case { 60, 15, 16, 15 }, Case { 255, 255, 3, 255 }, Case { 1, 1, 1000, 1 } }) {
        SCOPED_TRACE(static_cast<int>(c.ucMaxRender));
        Root().ApplySystemFrameRates(c.ucMaxRender, c.ucProcess);
        EXPECT_EQ(c.nInterval, Root().GetFrameInterval());
        EXPECT_EQ(c.nRate, Root().GetProcessFrameRate());
    }
}

// After the teardown the managers these operations reach are gone: each use
// writes the singleton assertion line and is skipped.
TEST_F(EnvRootTest, OperationsReachingAbsentManagersWriteTheMissingLine)
{
    ASSERT_TRUE(Root().OnInit(m_info));
    Root().OnDestroy();
    const QoEvtGlobalFuncObj handler([](QoEvtArgs&) { return 1; });
    const std::vector<std::pair<const char*, std::function<void()>>> uses = {
        { "OnMemoryLow", [] { Root().OnMemoryLow(1); } },
        { "ChangeGameViewSize", [] { Root().ChangeGameViewSize(480, 800); } },
        { "RegisterReflectEvent", [&] { Root().RegisterReflectEvent(3, handler); } },
        { "OnNetworkStatusChanged", [] { Root().OnNetworkStatusChanged(1, 0); } },
        { "OnSetSdkFuncStatus", [] { Root().OnSetSdkFuncStatus("share", 1); } },
        { "OnApplicationEnterBackground", [] { Root().OnApplicationEnterBackground(); } },
        { "OnApplicationEnterForeground", [] { Root().OnApplicationEnterForeground(); } },
        { "GetRelayEvtListener", [] { EXPECT_EQ(nullptr, Root().GetRelayEvtListener()); } },
        { "OnKeyDown(41)", [] { EXPECT_TRUE(Root().OnKeyDown(41)); } },
    };
    for (const auto& use : uses) {
        SCOPED_TRACE(use.first);
        LogCapture log;
        use.second();
        EXPECT_EQ(1u, CountLinesLike(log, kSingletonMissing));
        EXPECT_EQ(1u, log.Lines().size());
    }
    // The touch queue and the input listener belong to the root itself.
    EXPECT_NE(nullptr, Root().GetTouchEvtListener());
    EXPECT_EQ(static_cast<IInputEventListener*>(&Root()), Root().GetInputEvtListener());
}

// Packs `hostAdapter` with the class library the host requires at setup as
// res/script.pak and lists it in res/ini/data.ini.
void MakeScriptRes(const std::string& res, const std::string& hostAdapter)
{
    ASSERT_TRUE(MakeResFolder(res, "script.pak",
        { { "script/HostAdapter.lua", hostAdapter }, { "script/EnvConfig.lua", "" },
            { "script/GameConfig.lua", "" }, { "script/base/dependencies/objectlua/init.lua", "" },
            { "script/base/dependencies/objectlua/Mixin.lua", "" } }));
}

// The calls the scripts recorded since the last take.
std::vector<std::string> ScriptCalls()
{
    return TakeLuaCalls(CQoLua::GetSingleton()->GetState());
}

const std::string kRecordingAdapter = std::string(kLuaCallRecorder) + R"(
function OnSysStartup() end
RecordCallsTo({ 'OnProcess', 'OnMemoryLow', 'ChangeGameViewSize', 'OnNetworkStatusChanged',
    'SetSdkFuncStatus', 'OnSwitchConsole', 'CheckOperate', 'OnEnterBackground', 'OnEnterForeground' })
)";

// Immediate notices reach the scripts at once; queued ones, and the touches
// before them, in the next process step, which ends with "OnProcess".
TEST_F(EnvRootTest, HostNoticesKeysAndTouchesReachTheScripts)
{
    MakeScriptRes(m_info.strResPath, kRecordingAdapter);
    ASSERT_TRUE(Root().OnInit(m_info));
    ASSERT_TRUE(CQoLua::GetSingleton()->Startup());
    LogCapture log;
    Root().OnMemoryLow(1);
    Root().ChangeGameViewSize(480, 800);
    Root().OnNetworkStatusChanged(1, 0);
    Root().OnSetSdkFuncStatus("share", 1);
    IInputEventListener* input = Root().GetInputEvtListener();
    EXPECT_TRUE(input->OnKeyDown(41));
    EXPECT_TRUE(input->OnKeyDown(42));
    EXPECT_TRUE(input->OnKeyUp(41));
    EXPECT_TRUE(input->OnChar(13));
    EXPECT_TRUE(input->OnTextChanged("typed"));
    EXPECT_FALSE(input->IsHaveInputTarget());
    EXPECT_EQ(ScriptCalls(),
        (std::vector<std::string> { "OnMemoryLow(1)", "ChangeGameViewSize(480, 800)",
            "OnNetworkStatusChanged(1, 0)", "SetSdkFuncStatus(\"share\", 1)", "OnSwitchConsole()" }));

    Root().OnApplicationEnterBackground();
    Root().OnApplicationEnterForeground();
    ITouchEventListener* touches = Root().GetTouchEvtListener();
    for (int32_t action : { 0, 2, 1, 5 }) {
        MOTION_EVENT event;
        event.nAction = action;
        event.fX = 10.7f;
        event.fY = 20.2f;
        event.dTime1 = 1000.0 + action;
        touches->OnTouchEvent(event);
    }
    ASSERT_TRUE(luaL_dostring(CQoLua::GetSingleton()->GetState(), "calls = {}") == 0);
    Root().OnProcess();
    EXPECT_EQ(ScriptCalls(),
        (std::vector<std::string> { "CheckOperate()", "CheckOperate()", "CheckOperate()", "CheckOperate()",
            "OnEnterBackground()", "OnEnterForeground()", "OnProcess()" }));
    MOTION_EVENT left;
    EXPECT_FALSE(static_cast<CTouchEvent*>(touches)->PopTouchEvent(&left));
    EXPECT_TRUE(log.Lines().empty());
}

TEST(EnvRootTouchTime, HostTimesKeepTheirLowThirtyTwoBits)
{
    const struct {
        double dTime;
        uint32_t uMs;
    } cases[] = {
        { 0.0, 0u },
        { 1040.9, 1040u },
        { 4294967295.0, 4294967295u },
        { 4294967296.0 + 1040.0, 1040u },
        { 3.0 * 4294967296.0 + 7.0, 7u },
        // Before the host clock's origin: modulo 2^32 as well.
        { -1.0, 4294967295u },
        { -4294967296.0 - 10.0, 4294967286u },
        { -0.5, 0u },
        { 1e300, 0u },
        { -1e300, 0u },
        { std::numeric_limits<double>::quiet_NaN(), 0u },
        { std::numeric_limits<double>::infinity(), 0u },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.uMs, CEnvRoot::TouchTimeMs(c.dTime)) << c.dTime;
}

TEST(EnvRootTouchOperate, ActionsGiveTheirTypesAndPositionsAreTruncated)
{
    const struct {
        int32_t nAction;
        float fX, fY;
        int32_t nType, nX, nY;
    } cases[] = {
        { MOTION_EVENT::ACTION_DOWN, 10.7f, 20.2f, QoOpteEvtArgs::OPTE_PRESS, 10, 20 },
        { MOTION_EVENT::ACTION_MOVE, 10.7f, 20.2f, QoOpteEvtArgs::OPTE_MOVE, 10, 20 },
        { MOTION_EVENT::ACTION_UP, 10.7f, 20.2f, QoOpteEvtArgs::OPTE_RELEASE, 10, 20 },
        // A second finger down on the platform.
        { 5, 10.7f, 20.2f, QoOpteEvtArgs::OPTE_NONE, 10, 20 },
        { MOTION_EVENT::ACTION_SCALE, 0.5f, 99.99f, QoOpteEvtArgs::OPTE_NONE, 0, 99 },
        { -1, 1.0f, 1.0f, QoOpteEvtArgs::OPTE_NONE, 1, 1 },
        // Toward zero, not down and not to the nearest.
        { MOTION_EVENT::ACTION_MOVE, -3.7f, -0.5f, QoOpteEvtArgs::OPTE_MOVE, -3, 0 },
        // Beyond 32 bits the position saturates, on every processor.
        { MOTION_EVENT::ACTION_MOVE, 3e9f, -3e9f, QoOpteEvtArgs::OPTE_MOVE, INT32_MAX, INT32_MIN },
        { MOTION_EVENT::ACTION_MOVE, 2147483648.0f, 2147483520.0f, QoOpteEvtArgs::OPTE_MOVE, INT32_MAX,
            2147483520 },
        { MOTION_EVENT::ACTION_MOVE, std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(), QoOpteEvtArgs::OPTE_MOVE, INT32_MAX, INT32_MIN },
        { MOTION_EVENT::ACTION_MOVE, std::numeric_limits<float>::quiet_NaN(), -2147483648.0f,
            QoOpteEvtArgs::OPTE_MOVE, 0, INT32_MIN },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nAction) + " at " + std::to_string(c.fX) + ", " + std::to_string(c.fY));
        MOTION_EVENT event;
        event.nAction = c.nAction;
        event.fX = c.fX;
        event.fY = c.fY;
        event.dTime1 = 1000.0;
        const QoOpteEvtArgs args = CEnvRoot::OperateEvent(event);
        EXPECT_EQ(c.nType, args.GetEvtType());
        EXPECT_EQ(c.nX, args.m_nX);
        EXPECT_EQ(c.nY, args.m_nY);
        EXPECT_EQ(0, args.m_nReserved);
        EXPECT_EQ(0.0f, args.m_fSpeedX);
        EXPECT_EQ(0.0f, args.m_fSpeedY);
    }
}

TEST_F(EnvRootTest, MemoryInfoBecomesTheUtilityRecord)
{
    ASSERT_TRUE(Root().OnInit(m_info));
    Root().UpdateMemoryInfo(100, 0, 300, 2, 0.25f);
    const CQoUtil::MEM_INFO* mem = CQoUtil::GetSingleton()->GetCurrentMem();
    EXPECT_EQ(100u, mem->uMemUsed);
    EXPECT_EQ(0u, mem->uMemVirtual);
    EXPECT_EQ(300u, mem->uMemAvailble);
    EXPECT_EQ(2, mem->nWarningLev);
    EXPECT_FLOAT_EQ(0.25f, mem->fCpuUsage);

    Root().OnDestroy();
    LogCapture log;
    Root().UpdateMemoryInfo(1, 2, 3, 4, 5);
    EXPECT_EQ(1u, CountLinesLike(log, kSingletonMissing));
}

// The engine's reports go to the scripts' "__G__TRACKBACK__" while the script
// host exists, and to the log as data once it is gone.
TEST_F(EnvRootTest, EngineReportsGoThroughTheInstalledHook)
{
    MakeScriptRes(m_info.strResPath,
        "reports = {}\nfunction __G__TRACKBACK__(text) reports[#reports + 1] = text return text end\n");
    ASSERT_TRUE(Root().OnInit(m_info));
    ASSERT_TRUE(CQoLua::GetSingleton()->Require("HostAdapter"));
    {
        LogCapture log;
        engine::Log("cannot read %s", "ui/%s%n.png");
        EXPECT_TRUE(log.Lines().empty());
        lua_State* L = CQoLua::GetSingleton()->GetState();
        ASSERT_EQ(0, luaL_dostring(L, "return reports[1]"));
        EXPECT_STREQ("cannot read ui/%s%n.png", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    Root().OnDestroy();
    LogCapture log;
    engine::Log("cannot read %s", "ui/%s%n.png");
    EXPECT_EQ(1u, CountLinesLike(log, kSingletonMissing));
    EXPECT_TRUE(log.Contains("ui/%s%n.png"));
}

TEST_F(EnvRootTest, ProcessStepWithoutReloadKeepsTheManagers)
{
    ASSERT_TRUE(Root().OnInit(m_info));
    // User values are never saved: a rebuild would lose this one.
    Vars().SetUsrVariable(V::UV_NEWER, "this run");
    Root().OnProcess();
    EXPECT_EQ("this run", Vars().GetUsrVariable(V::UV_NEWER));
}

// A texture without pixels: the frame caches only hold it.
class BlankTexture : public engine::Texture2D { };

// Puts the frame "hero" in the director's frame cache.
void AddHeroFrame(engine::Director* director)
{
    engine::Texture2D* texture = new BlankTexture();
    director->getSpriteFrameCache()->addSpriteFrame(
        engine::SpriteFrame::create(texture, engine::Rect(), false, engine::Vec2(), engine::Size()), "hero");
    texture->release();
}

TEST_F(EnvRootTest, ReloadRebuildsFromTheStoredRecordAndPurgesEngineCaches)
{
    m_info.strUniqueId = " device-1\r";
    ASSERT_TRUE(Root().OnInit(m_info));
    Vars().SetSysVariable(V::GV_SHOW_OTHER, "1");
    Vars().SetSysVariable(V::GV_CLOSE_MUSIC, "0");
    Vars().SetSysVarDelay(V::GV_CLOSE_MUSIC, "1");
    Vars().SetUsrVariable(V::UV_NEWER, "not saved");
    ASSERT_TRUE(WriteFileText(Doc("Patch/fresh.pak"), "p"));

    engine::Director* director = engine::Director::getInstance();
    bool loaded = false;
    director->getTextureCache()->addImageAsync(
        m_dir / "missing.png", [&](engine::Texture2D*) { loaded = true; });
    AddHeroFrame(director);

    Root().SetReloadAll();
    EXPECT_TRUE(Root().IsReloading());
    Root().OnProcess();
    EXPECT_FALSE(Root().IsReloading());

    EXPECT_EQ(0u, director->getTextureCache()->getPendingAsyncCount());
    director->getTextureCache()->processAsyncLoads();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(0u, director->getSpriteFrameCache()->getSpriteFrameCount());

    EXPECT_TRUE(V::HasSingleton());
    EXPECT_TRUE(CQoUtil::HasSingleton());
    EXPECT_EQ("1", Vars().GetSysVariable(V::GV_SHOW_OTHER));
    EXPECT_EQ("1", Vars().GetSysVariable(V::GV_CLOSE_MUSIC));
    EXPECT_EQ("", Vars().GetUsrVariable(V::UV_NEWER));
    for (int id : { V::GV_VERSION, V::GV_RESPATH, V::GV_DOCPATH, V::GV_PATCHPATH, V::GV_OPERATORPATH,
             V::GV_SCREENWIDTH, V::GV_SCREENHEIGHT, V::GV_DEVICE_NAME, V::GV_PKG_IDENTIFIER })
        EXPECT_NE("", Vars().GetSysVariable(id)) << id;
    EXPECT_EQ("7", Vars().GetSysVariable(V::GV_VERSION));
    EXPECT_EQ("640", Vars().GetSysVariable(V::GV_SCREENWIDTH));
    EXPECT_EQ(m_info.strOperatorPath, Vars().GetSysVariable(V::GV_OPERATORPATH));
    EXPECT_EQ("device-1", Root().GetUniqueId());
    EXPECT_EQ("1.7.0", Root().GetVersionName());
    // The version did not grow: the patches stay.
    EXPECT_EQ("p", ReadFileText(Doc("Patch/fresh.pak")));
}

TEST_F(EnvRootTest, TeardownOutsideAReloadLeavesTheEngineCachesAlone)
{
    ASSERT_TRUE(Root().OnInit(m_info));
    engine::Director* director = engine::Director::getInstance();
    director->getTextureCache()->addImageAsync(m_dir / "missing.png", [](engine::Texture2D*) {});
    AddHeroFrame(director);
    Root().OnDestroy();
    EXPECT_EQ(1u, director->getTextureCache()->getPendingAsyncCount());
    EXPECT_EQ(1u, director->getSpriteFrameCache()->getSpriteFrameCount());
}

// Android ends a background app without a teardown: what the boot wrote must
// already be on disk, or the next start takes the downloaded patches for stale.
TEST_F(EnvRootTest, PatchesSurviveAProcessEndedWithoutTeardown)
{
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        const bool bBooted = Root().OnInit(m_info);
        // A download that finished after the boot.
        const bool bDownloaded = WriteFileText(Doc("Patch/fresh.pak"), "p");
        _exit(bBooted && bDownloaded ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The file the teardown would have written.
    EXPECT_EQ("<Con GV_Version=\"7\"\n\t\tGV_Res_Version=\"0\"/>\n\n", ReadFileText(Doc("var/Variable.xml")));

    ASSERT_TRUE(Root().OnInit(m_info));
    EXPECT_EQ("7", Vars().GetSysVariable(V::GV_VERSION));
    EXPECT_EQ("p", ReadFileText(Doc("Patch/fresh.pak")));
}

// The managers in the order the teardown releases them.
const char* const kReleaseOrder[] = { "CVariableSystem", "CReflectSystem", "CRelayEvent", "CQoLua",
    "IEnvConfig::CreateInstance", "QoPackagesInit", "CQoUtil" };

bool g_bNoteTeardown = false;
std::vector<std::string> g_teardownNotes;

// Which managers still exist while `owner` is being destroyed.
void NoteTeardown(const char* owner)
{
    if (!g_bNoteTeardown)
        return;
    std::string note = std::string(owner) + ":";
    for (const char* name : kReleaseOrder) {
        if (FindManager(name)->has())
            note += std::string(" ") + name;
    }
    g_teardownNotes.push_back(note);
}

// A handler that notes the teardown when the manager owning it destroys it.
class TeardownProbe : public QoEvtFuncImpl<TeardownProbe> {
public:
    explicit TeardownProbe(const char* owner)
        : m_szOwner(owner)
    {
    }
    ~TeardownProbe() override { NoteTeardown(m_szOwner); }
    int32_t Invoke(QoEvtArgs&) override { return 1; }

private:
    const char* m_szOwner;
};

int NoteScriptShutdown(lua_State*)
{
    NoteTeardown("CQoLua");
    return 0;
}

// Each manager goes while the ones released after it are still there, seen
// from the handlers its owner destroys and from the scripts' "OnSysShutdown".
TEST_F(EnvRootTest, TeardownReleasesTheManagersInTheFixedOrder)
{
    ASSERT_TRUE(Root().OnInit(m_info));
    Root().RegisterReflectEvent(REFLECT_EVENT_EXIT, TeardownProbe("CReflectSystem"));
    CRelayEvent::GetSingleton()->RegisterEvent(RELAY_EVENT_LOGOUT, TeardownProbe("CRelayEvent"));
    CQoUtil::GetSingleton()->RegisterEvent(7, TeardownProbe("CQoUtil"));
    lua_State* L = CQoLua::GetSingleton()->GetState();
    lua_register(L, "NoteShutdown", &NoteScriptShutdown);
    ASSERT_EQ(0, luaL_dostring(L, "function OnSysShutdown() NoteShutdown() end"));

    g_teardownNotes.clear();
    g_bNoteTeardown = true;
    Root().OnDestroy();
    g_bNoteTeardown = false;
    EXPECT_EQ(g_teardownNotes,
        (std::vector<std::string> {
            "CReflectSystem: CReflectSystem CRelayEvent CQoLua IEnvConfig::CreateInstance QoPackagesInit "
            "CQoUtil",
            "CRelayEvent: CRelayEvent CQoLua IEnvConfig::CreateInstance QoPackagesInit CQoUtil",
            "CQoLua: CQoLua IEnvConfig::CreateInstance QoPackagesInit CQoUtil",
            "CQoUtil: CQoUtil",
        }));
}

int (*g_hostSearcher)(lua_State*) = nullptr;
std::vector<int32_t> g_answersAtStartup;

int32_t AnswerSeven(QoEvtArgs&)
{
    return 7;
}

// In front of the host's searcher: when the start module is looked for, what
// the reflect system answers for an event the test registered a handler for.
int SearchAskingTheReflectSystem(lua_State* L)
{
    if (std::strcmp(luaL_checkstring(L, 1), "HostAdapter") == 0) {
        QoReflectEvtArgs args(REFLECT_EVENT_CHECK_SDK_FUNC);
        CReflectSystem* reflect = CReflectSystem::GetSingleton();
        g_answersAtStartup.push_back(reflect ? reflect->FireEvent(args) : -1);
    }
    return g_hostSearcher(L);
}

// The reload hands the saved handlers to the new reflect system before the
// scripts start: the start module already reaches them.
TEST_F(EnvRootTest, ReloadRestoresTheHandlersBeforeTheScriptsStart)
{
    MakeScriptRes(m_info.strResPath, "function OnSysStartup() end\n");
    ASSERT_TRUE(Root().OnInit(m_info));
    Root().RegisterReflectEvent(REFLECT_EVENT_CHECK_SDK_FUNC, QoEvtGlobalFuncObj(&AnswerSeven));
    g_answersAtStartup.clear();
    struct SearcherSwap {
        SearcherSwap()
        {
            g_hostSearcher = QoLuaLoader;
            QoLuaLoader = &SearchAskingTheReflectSystem;
        }
        ~SearcherSwap() { QoLuaLoader = g_hostSearcher; }
    } swap;

    Root().SetReloadAll();
    Root().OnProcess();
    EXPECT_EQ(g_answersAtStartup, std::vector<int32_t> { 7 });
}

} // namespace
