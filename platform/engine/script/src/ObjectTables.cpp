#include "ObjectTables.h"

#include "ScriptDelete.h"
#include "engine/LuaStackGuard.h"

#include <cstring>

extern "C" {
#include <lua.h>
}

#include <tolua++.h>

namespace engine {

namespace {

// Registry field: the state's distinct pointer-to-userdata tables, as an array.
const char kObjectTables[] = "engine.objectTables";
const char kRefClass[] = "engine::Ref";
const char kConstRefClass[] = "const engine::Ref";

int ReleaseCollected(lua_State* L)
{
    DeleteFromScript(L, static_cast<Ref*>(tolua_tousertype(L, 1, nullptr)));
    return 0;
}

// Appends the table on top (popped) to the list at `list` unless the set at
// `seen` has it; anything but a table is only popped.
void AddObjectTable(lua_State* L, int list, int seen)
{
    QO_LUA_STACK_GUARD(L, -1);
    lua_pushvalue(L, -1);
    lua_rawget(L, seen);
    const bool skip = !lua_istable(L, -2) || lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (skip) {
        lua_pop(L, 1);
        return;
    }
    lua_pushvalue(L, -1);
    lua_pushboolean(L, 1);
    lua_rawset(L, seen);
    lua_rawseti(L, list, static_cast<int>(lua_objlen(L, list)) + 1);
}

// Whether the class metatable at `mt` named `name` is Ref or one derived from
// it (tolua++ lists every base name in registry.tolua_super[mt]).
bool IsRefClass(lua_State* L, int mt, const char* name)
{
    QO_LUA_STACK_GUARD(L, 0);
    if (std::strcmp(name, kRefClass) == 0 || std::strcmp(name, kConstRefClass) == 0)
        return true;
    lua_pushliteral(L, "tolua_super");
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool derived = false;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, mt);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, kRefClass);
            lua_getfield(L, -2, kConstRefClass);
            derived = lua_toboolean(L, -1) || lua_toboolean(L, -2);
            lua_pop(L, 2);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return derived;
}

// The class metatable at `mt` named `name`: its pointer-to-userdata table
// joins the list; a Ref class without a collector gets one.
void IndexClass(lua_State* L, int mt, const char* name, int list, int seen)
{
    QO_LUA_STACK_GUARD(L, 0);
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, mt);
    AddObjectTable(L, list, seen);
    if (!IsRefClass(L, mt, name))
        return;
    lua_pushliteral(L, ".collector");
    lua_rawget(L, mt);
    const bool hasCollector = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (hasCollector)
        return;
    lua_pushliteral(L, ".collector");
    lua_pushcfunction(L, ReleaseCollected);
    lua_rawset(L, mt);
}

} // namespace

void IndexObjectTables(lua_State* L)
{
    QO_LUA_STACK_GUARD(L, 0);
    lua_newtable(L);
    const int list = lua_gettop(L);
    lua_newtable(L);
    const int seen = lua_gettop(L);
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
    AddObjectTable(L, list, seen);
    // tolua++ registers each class metatable under its name and the name
    // under the metatable; the second kind names the classes.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_istable(L, -2) && lua_type(L, -1) == LUA_TSTRING) {
            const char* name = lua_tostring(L, -1);
            IndexClass(L, lua_gettop(L) - 1, name, list, seen);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushstring(L, kObjectTables);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void ForgetScriptObject(lua_State* L, const void* object)
{
    QO_LUA_STACK_GUARD(L, 0);
    // The hook may run deep inside a script's native call.
    if (!lua_checkstack(L, 4))
        return;
    void* address = const_cast<void*>(object);
    lua_pushstring(L, kObjectTables);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        const int count = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            lua_pushlightuserdata(L, address);
            lua_rawget(L, -2);
            if (lua_type(L, -1) == LUA_TUSERDATA) {
                *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
                lua_pushlightuserdata(L, address);
                lua_pushnil(L);
                lua_rawset(L, -4);
            }
            lua_pop(L, 2);
        }
    }
    lua_pop(L, 1);
    DisownScriptObject(L, object);
}

void DisownScriptObject(lua_State* L, const void* object)
{
    QO_LUA_STACK_GUARD(L, 0);
    lua_pushliteral(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<void*>(object));
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

} // namespace engine
