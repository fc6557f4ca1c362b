#include "GameScript/QoLua.h"

#include "GameScript/LuaExport/LuaExportBinding.h"
#include "GameScript/LuaExport/LuaExportClasses.h"
#include "GameScript/LuaExportCustomize.h"
#include "GameScript/LuaModulesOpen.h"
#include "GameScript/QoLuaHelperAction.h"
#include "GameScript/QoLuaHelperMisc.h"
#include "QoLog.h"
#include "QoScriptSearch.h"

#include <cstddef>
#include <engine/LuaEngine.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// Each template followed by ';', in search order.
const char kSearchPath[] = "script/?.lua;"
                           "script/UI/?.lua;"
                           "script/Logic/?.lua;"
                           "script/Net/?.lua;"
                           "script/Module/?/init.lua;"
                           "script/Module/?.lua;"
                           "script/Stage/?.lua;"
                           "script/base/?.lua;"
                           "script/base/?/init.lua;"
                           "script/base/UI/?.lua;"
                           "script/base/dependencies/?.lua;"
                           "script/base/dependencies/?/init.lua;";

// Error texts longer than this are cut to one character less.
constexpr size_t kErrorTextLimit = 1024;

// Lua errors unwind with longjmp: the Lua C functions below hold no C++
// objects while they call into Lua.
int SearchScript(lua_State* L)
{
    lua_getglobal(L, LUA_LOADLIBNAME);
    return QoScriptSearch(L, lua_gettop(L));
}

// Message handler of LuaCall: the message decorated with the script stack from
// the function that raised the error. Scripts may replace debug.traceback;
// when it is not a function the message is kept as it is.
int TracebackHandler(lua_State* L)
{
    lua_getglobal(L, LUA_DBLIBNAME);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

// The handler is made once per state and kept in the registry: making a new
// closure for every call would double the cost of a call.
const char kTracebackHandlerKey = 0;

void PushTracebackHandler(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kTracebackHandlerKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_tocfunction(L, -1) == TracebackHandler)
        return;
    lua_pop(L, 1);
    lua_pushcfunction(L, TracebackHandler);
    lua_pushlightuserdata(L, const_cast<char*>(&kTracebackHandlerKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The host's own state keeps the handler at the bottom of its stack, where a
// protected call can name it without moving anything; other states (threads,
// the engine's) fetch it from the registry.
lua_State* s_pAnchoredState = nullptr;

bool HasAnchoredHandler(lua_State* L, int nBase)
{
    return L == s_pAnchoredState && nBase > 1 && lua_tocfunction(L, 1) == TracebackHandler;
}

void Push(lua_State* L, int nValue)
{
    lua_pushinteger(L, nValue);
}

void Push(lua_State* L, const StringT& strValue)
{
    lua_pushlstring(L, strValue.data(), strValue.size());
}

// A host event: the global looked up now, the arguments pushed in order, no
// results. Without a state the call fails like a script error would.
template <class... Args> int CallGlobal(lua_State* L, const char* szName, const Args&... args)
{
    if (!L)
        return LUA_ERRRUN;
    engine::pushScriptGlobal(L, szName);
    (Push(L, args), ...);
    return CQoLua::LuaCall(L, static_cast<int>(sizeof...(Args)), 0);
}

// The engine's log messages reach the scripts' traceback; the log layer never
// includes the script host.
void TraceEngineMessage(const char* szMessage)
{
    if (CQoLua::HasSingleton())
        CQoLua::GetSingleton()->Traceback(szMessage);
}

} // namespace

int (*QoLuaLoader)(lua_State* L) = &SearchScript;

CQoLua::CQoLua()
{
    engine::LuaEngine* pEngine = engine::LuaEngine::defaultEngine();
    engine::ScriptEngineManager::getInstance()->setScriptEngine(pEngine);
    m_pLuaState = pEngine ? pEngine->getLuaState() : nullptr;
    QoLogSetScriptTraceHook(&TraceEngineMessage);
}

CQoLua::~CQoLua()
{
    Shutdown();
    // Callables made in this state must never reach it once it is closed.
    Qo::Scene::CallableLua::DetachAll();
    s_pAnchoredState = nullptr;
    QoLogSetScriptTraceHook(nullptr);
    engine::ScriptEngineManager::getInstance()->removeScriptEngine();
    m_pLuaState = nullptr;
}

bool CQoLua::Init()
{
    lua_State* L = m_pLuaState;
    QO_ASSERT(NULL != L);
    // Going on without a state would crash on the first call.
    if (!L)
        return false;
    if (lua_gettop(L) == 0) {
        lua_pushcfunction(L, TracebackHandler);
        s_pAnchoredState = L;
    }
    QoOpenScriptLibraries(L);
    QoOpenScriptLibrary(L, luaopen_debug, LUA_DBLIBNAME);

    lua_getglobal(L, LUA_LOADLIBNAME);
    lua_getfield(L, -1, "loaders");
    lua_pushcfunction(L, QoLuaLoader);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 1);
    lua_pushlstring(L, kSearchPath, sizeof(kSearchPath) - 1);
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
    return Setup();
}

bool CQoLua::Setup()
{
    lua_State* L = m_pLuaState;
    QoOpenLuaModules(L);
    Require("objectlua");
    Require("objectlua.Mixin");
    tolua_LuaExport_open(L);
    QoLuaExportFinishClasses(L);
    QoLuaHelperAction::Setup(L);
    QoLuaHelperMisc::Setup(L);
    return true;
}

bool CQoLua::Startup()
{
    if (!Require("HostAdapter"))
        return false;
    return CallGlobal(m_pLuaState, "OnSysStartup") == 0;
}

bool CQoLua::Require(const char* szModule)
{
    lua_State* L = m_pLuaState;
    if (!L)
        return false;
    engine::pushScriptGlobal(L, "require");
    lua_pushstring(L, szModule);
    return LuaCall(L, 1, 0) == 0;
}

int CQoLua::Process()
{
    return CallGlobal(m_pLuaState, "OnProcess");
}

int CQoLua::Shutdown()
{
    return CallGlobal(m_pLuaState, "OnSysShutdown");
}

int CQoLua::LuaCall(lua_State* L, int nArgs, int nResults)
{
    const int nBase = lua_gettop(L) - nArgs;
    int nStatus = 0;
    if (HasAnchoredHandler(L, nBase)) {
        nStatus = lua_pcall(L, nArgs, nResults, 1);
    } else {
        PushTracebackHandler(L);
        lua_insert(L, nBase);
        nStatus = lua_pcall(L, nArgs, nResults, nBase);
        lua_remove(L, nBase);
    }
    if (nStatus != 0) {
        size_t uLen = 0;
        const char* szError = lua_tolstring(L, -1, &uLen);
        // error() with a table or nil leaves nothing to print.
        StringT strText = szError ? StringT(szError, uLen) : StringT("(error object is not a string)");
        if (strText.size() > kErrorTextLimit)
            strText.resize(kErrorTextLimit - 1);
        DbgPrtOut("%s", strText.c_str());
        WriteLog("%s", strText.c_str());
        lua_pop(L, 1);
    }
    return nStatus;
}

StringT CQoLua::Traceback(const char* szMessage)
{
    const StringT strMessage(szMessage);
    lua_State* L = m_pLuaState;
    if (!L)
        return strMessage;
    const int nTop = lua_gettop(L);
    engine::pushScriptGlobal(L, "__G__TRACKBACK__");
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, nTop);
        return strMessage;
    }
    Push(L, strMessage);
    StringT strResult = strMessage;
    if (lua_pcall(L, 1, 1, 0) == 0) {
        size_t uLen = 0;
        const char* szResult = lua_isstring(L, -1) ? lua_tolstring(L, -1, &uLen) : nullptr;
        strResult = szResult ? StringT(szResult, uLen) : StringT();
    }
    lua_settop(L, nTop);
    return strResult;
}

int CQoLua::GetMemUsed() const
{
    return m_pLuaState ? lua_gc(m_pLuaState, LUA_GCCOUNT, 0) : 0;
}

bool CQoLua::Login(int nCode, const StringT& strData)
{
    return CallGlobal(m_pLuaState, "OnLogin", nCode, strData) == 0;
}

bool CQoLua::Logout()
{
    return CallGlobal(m_pLuaState, "OnLogout") == 0;
}

int CQoLua::KeyboardInput(int nValue)
{
    return CallGlobal(m_pLuaState, "OnKeyboardInput", nValue);
}

bool CQoLua::PackageUpdateFinish()
{
    return CallGlobal(m_pLuaState, "OnPackageUpdateFinish") == 0;
}

int CQoLua::APPItemBuyed(const StringT& strData)
{
    return CallGlobal(m_pLuaState, "OnAPPItemBuyed", strData);
}

int CQoLua::DeviceToken(int nState, const StringT& strToken)
{
    return CallGlobal(m_pLuaState, "OnDeviceToken", nState, strToken);
}

int CQoLua::StartIndicatorView()
{
    return CallGlobal(m_pLuaState, "StartIndicatorView");
}

int CQoLua::StopIndicatorView()
{
    return CallGlobal(m_pLuaState, "StopIndicatorView");
}

int CQoLua::OnServerLst(const StringT& strList)
{
    return CallGlobal(m_pLuaState, "OnServerLst", strList);
}

int CQoLua::OnApplicationEnterBackground()
{
    return CallGlobal(m_pLuaState, "OnEnterBackground");
}

int CQoLua::OnApplicationEnterForeground()
{
    return CallGlobal(m_pLuaState, "OnEnterForeground");
}

int CQoLua::CloseCallboard()
{
    return CallGlobal(m_pLuaState, "CloseCallboard");
}

int CQoLua::Transmit(int nFirst, int nSecond, const StringT& strData)
{
    return CallGlobal(m_pLuaState, "Transmit", nFirst, nSecond, strData);
}

int CQoLua::OnFBShareRst(const StringT& strResult)
{
    return CallGlobal(m_pLuaState, "SetFBShareRst", strResult);
}

int CQoLua::SetSdkFuncStatus(const StringT& strFunc, int nStatus)
{
    return CallGlobal(m_pLuaState, "SetSdkFuncStatus", strFunc, nStatus);
}

int CQoLua::OnMemoryLow(int nLevel)
{
    return CallGlobal(m_pLuaState, "OnMemoryLow", nLevel);
}

int CQoLua::OnNetworkStatusChanged(int nStatus, int nDetail)
{
    return CallGlobal(m_pLuaState, "OnNetworkStatusChanged", nStatus, nDetail);
}

int CQoLua::ChangeGameViewSize(int nWidth, int nHeight)
{
    return CallGlobal(m_pLuaState, "ChangeGameViewSize", nWidth, nHeight);
}

int CQoLua::SwitchConsole()
{
    return CallGlobal(m_pLuaState, "OnSwitchConsole");
}

bool CQoLua::CheckOperate()
{
    return CallGlobal(m_pLuaState, "CheckOperate") == 0;
}

bool CQoLua::OnOperateEvent(QoOpteEvtArgs&)
{
    return true;
}

void DbgDecoda(lua_State* L, const char* szText)
{
    QO_IF_NOT_TEXT(L && szText, "L && pszStr") return;
    engine::pushScriptGlobal(L, "DbgDecoda");
    lua_pushstring(L, szText);
    if (lua_pcall(L, 1, 0, 0) != 0)
        lua_pop(L, 1);
}
