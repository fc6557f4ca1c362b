#include "GameScript/LuaModulesOpen.h"

#include "base64.h"
#include "fenv.h"
#include "struct.h"
#include "xml.h"

extern "C" {
#include <lua.h>
}

// Debian's module headers declare only the openers and need lua.h first.
extern "C" {
#include <lua-bitop.h>
#include <lua-cjson.h>
#include <lua-lpeg.h>
// LuaSocket's headers need a header it does not install: its two openers are
// declared here.
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace {

// Calls the opener with the module name; the table it answers becomes the
// global and the loaded module of that name (some openers set neither).
void OpenModule(lua_State* L, lua_CFunction open, const char* szName)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, szName);
    lua_call(L, 1, 1);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -1);
        lua_setglobal(L, szName);
        lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, szName);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

} // namespace

void QoOpenLuaModules(lua_State* L)
{
    OpenModule(L, luaopen_base64, "base64");
    OpenModule(L, luaopen_bit, "bit");
    OpenModule(L, luaopen_cjson, "cjson");
    OpenModule(L, luaopen_xml, "xml");
    OpenModule(L, luaopen_lpeg, "lpeg");
    OpenModule(L, luaopen_mime_core, "mime");
    OpenModule(L, luaopen_socket_core, "socket");
    OpenModule(L, luaopen_struct, "struct");
    OpenModule(L, luaopen_fenv, "fenv");
}
