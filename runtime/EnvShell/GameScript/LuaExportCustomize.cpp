#include "GameScript/LuaExportCustomize.h"

#include "GameScript/QoLua.h"
#include "engine/LuaStackGuard.h"

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

namespace {

const char kFunctionMap[] = "tolua_refid_func_mapping";

// Raised by DetachAll; a callable bound under an older value is detached.
uint32_t s_uGeneration = 1;

void PushFunctionMap(lua_State* L)
{
    QO_LUA_STACK_GUARD(L, 1);
    lua_pushstring(L, kFunctionMap);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

lua_State* HostState()
{
    return CQoLua::HasSingleton() ? CQoLua::GetSingleton()->GetState() : nullptr;
}

// Threads of one Lua universe share its registry.
bool SameUniverse(lua_State* L, lua_State* M)
{
    if (L == M)
        return true;
    QO_LUA_STACK_GUARD(L, 0);
    QO_LUA_STACK_GUARD(M, 0);
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_pushvalue(M, LUA_REGISTRYINDEX);
    const bool bSame = lua_topointer(L, -1) == lua_topointer(M, -1);
    lua_pop(L, 1);
    lua_pop(M, 1);
    return bSame;
}

bool IsStackFunction(lua_State* L, int lo)
{
    const int nTop = lua_gettop(L);
    const bool bInside = lo > 0 ? lo <= nTop : (lo < 0 && -lo <= nTop);
    return bInside && lua_isfunction(L, lo);
}

} // namespace

namespace Qo {
namespace Scene {

CallableLua::~CallableLua()
{
    lua_State* L = LiveState();
    if (!L)
        return;
    QO_LUA_STACK_GUARD(L, 0);
    PushFunction(L);
    if (lua_isfunction(L, -1)) {
        lua_pushboolean(L, 1);
        CQoLua::LuaCall(L, 1, 0);
    } else {
        lua_pop(L, 1);
    }
    PushFunctionMap(L);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, this);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    m_pLuaState = nullptr;
}

void CallableLua::Call()
{
    lua_State* L = LiveState();
    if (!L)
        return;
    QO_LUA_STACK_GUARD(L, 0);
    PushFunction(L);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushboolean(L, 0);
    CQoLua::LuaCall(L, 1, 0);
}

void CallableLua::Bind(lua_State* L, int nIndex)
{
    lua_State* M = HostState();
    if (!M || !IsStackFunction(L, nIndex) || !SameUniverse(L, M) || !lua_checkstack(M, 3))
        return;
    QO_LUA_STACK_GUARD(L, 0);
    QO_LUA_STACK_GUARD(M, 0);
    // A coroutine's function is moved to the main state, so it outlives the
    // coroutine.
    lua_pushvalue(L, nIndex);
    if (L != M)
        lua_xmove(L, M, 1);
    PushFunctionMap(M);
    if (!lua_istable(M, -1)) {
        lua_pop(M, 2);
        return;
    }
    lua_pushlightuserdata(M, this);
    lua_pushvalue(M, -3);
    lua_rawset(M, -3);
    lua_pop(M, 2);
    m_pLuaState = M;
    m_uGeneration = s_uGeneration;
}

void CallableLua::DetachAll()
{
    ++s_uGeneration;
}

lua_State* CallableLua::LiveState() const
{
    return m_pLuaState && m_uGeneration == s_uGeneration ? m_pLuaState : nullptr;
}

void CallableLua::PushFunction(lua_State* L) const
{
    QO_LUA_STACK_GUARD(L, 1);
    PushFunctionMap(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushlightuserdata(L, const_cast<CallableLua*>(this));
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

} // namespace Scene
} // namespace Qo

void QoNewFunctionMap(lua_State* L)
{
    QO_LUA_STACK_GUARD(L, 0);
    lua_pushstring(L, kFunctionMap);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

QoSharedPtr<Qo::Scene::Callable> tolua_ref_function(lua_State* L, int lo, int)
{
    Qo::Scene::CallableLua* pCallable = QO_NEW(Qo::Scene::CallableLua);
    if (!pCallable)
        return QoSharedPtr<Qo::Scene::Callable>();
    pCallable->Bind(L, lo);
    return QoSharedPtr<Qo::Scene::Callable>(pCallable);
}

bool tolua_is_function(lua_State* L, int lo, tolua_Error* err)
{
    if (IsStackFunction(L, lo))
        return true;
    err->index = lo;
    err->array = 0;
    err->type = "[not function]";
    return false;
}
