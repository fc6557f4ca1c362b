// The configuration interpreter: a short-lived Lua state that runs the
// configuration scripts, which declare the schema through the generated
// interface of export.pkg.

#include "ExportBinding.h"
#include "KFDBInfoFinderImpl.h"
#include "QoLog.h"
#include "QoScriptSearch.h"
#include "engine/LuaStackGuard.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

const char kScriptPath[] = "script/?.lua;script/base/?.lua;";

// Replaces Lua's file searcher in package.loaders; upvalue 1 is the package
// table. An empty configuration script is a valid (empty) module here.
int PackageSearcher(lua_State* L)
{
    return QoScriptSearch(L, lua_upvalueindex(1), true);
}

// require `module` in protected mode; a failure is logged with its message.
bool RequireModule(lua_State* L, const char* module)
{
    QO_LUA_STACK_GUARD(L, 0);
    lua_getglobal(L, "require");
    lua_pushstring(L, module);
    if (lua_pcall(L, 1, 0, 0) == 0)
        return true;
    const char* message = lua_tostring(L, -1);
    WriteLog("Lua: require %s> %s", module, message ? message : "(error object is not a string)");
    lua_pop(L, 1);
    return false;
}

// With a resource path, require finds scripts through the file layer.
void SetUpRequire(lua_State* L, const StringT& resPath)
{
    QO_LUA_STACK_GUARD(L, 0);
    lua_getglobal(L, LUA_LOADLIBNAME);
    if (!resPath.empty()) {
        lua_getfield(L, -1, "loaders");
        lua_pushvalue(L, -2);
        lua_pushcclosure(L, PackageSearcher, 1);
        lua_rawseti(L, -2, 2);
        lua_pop(L, 1);
    }
    lua_pushstring(L, kScriptPath);
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
}

} // namespace

bool LoadLuaConfig(const StringT& resPath)
{
    lua_State* L = luaL_newstate();
    QO_IF_NOT(NULL != L)
    {
        return false;
    }
    QoOpenScriptLibraries(L);
    SetUpRequire(L, resPath);
    tolua_export_open(L);

    const bool succ = RequireModule(L, "EnvConfig") && RequireModule(L, "GameConfig");
    lua_close(L);
    return succ;
}
