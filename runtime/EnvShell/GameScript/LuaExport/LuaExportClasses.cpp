#include "GameScript/LuaExport/LuaExportClasses.h"

#include <engine/LuaStackGuard.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// The class table is the first argument; its ".call" field is the
// constructor tolua++ registered for class calls.
int CallClass(lua_State* L)
{
    if (!lua_istable(L, 1))
        return luaL_error(L, "Attempt to call a non-callable object.");
    lua_pushliteral(L, ".call");
    lua_rawget(L, 1);
    if (!lua_isfunction(L, -1))
        return luaL_error(L, "Attempt to call a non-callable object.");
    lua_insert(L, 1);
    const int base = 1;
    lua_call(L, lua_gettop(L) - base, LUA_MULTRET);
    return lua_gettop(L);
}

// __index of a class metatable; upvalue 1 is tolua++'s own.
int IndexObject(lua_State* L)
{
    // tolua++ gives an object without a peer the registry as its
    // environment; a peer table may hold anything, so tolua++ looks there.
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_type(L, 2) == LUA_TSTRING) {
        lua_getfenv(L, 1);
        const bool noPeer = lua_rawequal(L, -1, LUA_REGISTRYINDEX) != 0;
        lua_pop(L, 1);
        if (noPeer && lua_getmetatable(L, 1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_isfunction(L, -1))
                return 1;
            lua_pop(L, 2);
        }
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// The metatable at `mt`: class calls and object lookups as above.
void FinishClass(lua_State* L, int mt)
{
    QO_LUA_STACK_GUARD(L, 0);
    lua_pushliteral(L, "__call");
    lua_rawget(L, mt);
    const bool callable = lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != CallClass;
    lua_pop(L, 1);
    if (callable) {
        lua_pushliteral(L, "__call");
        lua_pushcfunction(L, CallClass);
        lua_rawset(L, mt);
    }
    lua_pushliteral(L, "__index");
    lua_rawget(L, mt);
    if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != IndexObject) {
        lua_pushliteral(L, "__index");
        lua_insert(L, -2);
        lua_pushcclosure(L, IndexObject, 1);
        lua_rawset(L, mt);
    } else {
        lua_pop(L, 1);
    }
}

} // namespace

void QoLuaExportFinishClasses(lua_State* L)
{
    QO_LUA_STACK_GUARD(L, 0);
    // tolua++ keeps registry[metatable] = class name for every class (and
    // its "const " twin); "tolua_commonclass" is the metatable of the class
    // tables without a base.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_istable(L, -2) && lua_type(L, -1) == LUA_TSTRING)
            FinishClass(L, lua_gettop(L) - 1);
        lua_pop(L, 1);
    }
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_commonclass");
    if (lua_istable(L, -1))
        FinishClass(L, lua_gettop(L));
    lua_pop(L, 1);
}
