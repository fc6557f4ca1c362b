#pragma once
// The Lua host: the one object through which native code reaches the scripts.
// It takes its Lua state from the engine's script engine, installs the script
// searcher and search path, opens the modules the scripts rely on, starts the
// scripts and turns every native event the scripts must see into a protected
// call of a global script function. Game thread only.

#include "StringT.h"
#include "TSingleton.h"

struct lua_State;
class QoOpteEvtArgs;

// The searcher `require` tries second: finds a module through the file access
// layer along package.path (Lua C function taking the module name).
extern int (*QoLuaLoader)(lua_State* L);

class CQoLua : public TSingleton<CQoLua> {
public:
    CQoLua();
    // Calls "OnSysShutdown", then releases the engine's script engine, which
    // closes the state.
    virtual ~CQoLua();
    CQoLua(const CQoLua&) = delete;
    CQoLua& operator=(const CQoLua&) = delete;

    // Opens the modules and registers the script API; true.
    virtual bool Setup();

    // Reopens the standard libraries, installs QoLuaLoader and package.path,
    // then answers Setup.
    bool Init();
    // Requires "HostAdapter", then calls "OnSysStartup".
    bool Startup();
    // The global require with the name; true when it succeeded.
    bool Require(const char* szModule);
    // "OnProcess"; the call's status.
    int Process();
    // "OnSysShutdown"; the call's status.
    int Shutdown();

    // Protected call of the function below `nArgs` arguments with the host's
    // traceback handler. A failure's text (cut to 1023 characters when longer
    // than 1024) goes to the debug output and the log as data. 0: success.
    static int LuaCall(lua_State* L, int nArgs, int nResults);
    // The message as decorated by the script global "__G__TRACKBACK__" when it
    // is a function; the message itself ("" for null) otherwise or when it fails.
    StringT Traceback(const char* szMessage);
    lua_State* GetState() const { return m_pLuaState; }
    // Kilobytes the state uses.
    int GetMemUsed() const;

    // Host events, each one global script call (name in the comment). bool:
    // true when the call completed without a script error; int: its status.
    bool Login(int nCode, const StringT& strData); // "OnLogin"
    bool Logout(); // "OnLogout"
    int KeyboardInput(int nValue); // "OnKeyboardInput"
    bool PackageUpdateFinish(); // "OnPackageUpdateFinish"
    int APPItemBuyed(const StringT& strData); // "OnAPPItemBuyed"
    int DeviceToken(int nState, const StringT& strToken); // "OnDeviceToken"
    int StartIndicatorView(); // "StartIndicatorView"
    int StopIndicatorView(); // "StopIndicatorView"
    int OnServerLst(const StringT& strList); // "OnServerLst"
    int OnApplicationEnterBackground(); // "OnEnterBackground"
    int OnApplicationEnterForeground(); // "OnEnterForeground"
    int CloseCallboard(); // "CloseCallboard"
    int Transmit(int nFirst, int nSecond, const StringT& strData); // "Transmit"
    int OnFBShareRst(const StringT& strResult); // "SetFBShareRst"
    int SetSdkFuncStatus(const StringT& strFunc, int nStatus); // "SetSdkFuncStatus"
    int OnMemoryLow(int nLevel); // "OnMemoryLow"
    int OnNetworkStatusChanged(int nStatus, int nDetail); // "OnNetworkStatusChanged"
    int ChangeGameViewSize(int nWidth, int nHeight); // "ChangeGameViewSize"
    int SwitchConsole(); // "OnSwitchConsole"
    bool CheckOperate(); // "CheckOperate"
    // Accepts an operate event; nothing else.
    bool OnOperateEvent(QoOpteEvtArgs& rArgs);

private:
    lua_State* m_pLuaState = nullptr;
};

// Calls the script global "DbgDecoda" with the text (plain protected call; a
// failure is dropped). Null state or text: the failed-condition line only.
void DbgDecoda(lua_State* L, const char* szText);
