#include "EngineBinding.h"
#include "engine/LuaEngine.h"
#include "engine/LuaStackGuard.h"
#include "engine/Node.h"

extern "C" {
#include <lua.h>
}

#include <tolua++.h>

// Argument checks raise (a longjmp), so each helper checks first and guards
// only the part that cannot raise.

namespace engine {

namespace {

const char kNodeClass[] = "engine::Node";

// The node at index 1; raises tolua++'s own errors for another value or a
// destroyed node.
Node* CheckNode(lua_State* L, tolua_Error* error, const char* badArguments, const char* badSelf)
{
    if (!tolua_isusertype(L, 1, kNodeClass, 0, error))
        tolua_error(L, badArguments, error);
    Node* node = static_cast<Node*>(tolua_tousertype(L, 1, nullptr));
    if (!node)
        tolua_error(L, badSelf, nullptr);
    return node;
}

// Keeps the function at `index` of L (a coroutine of the engine's state, or
// the state itself) as a handler of `engine`.
int KeepFunction(LuaEngine* engine, lua_State* L, int index)
{
    lua_State* M = engine->getLuaState();
    QO_LUA_STACK_GUARD(L, 0);
    QO_LUA_STACK_GUARD(M, 0);
    lua_pushvalue(L, index);
    // A coroutine's value moves to the main state, whose stack the engine
    // keeps handlers from; a no-op when L is the main state.
    lua_xmove(L, M, 1);
    const int handler = engine->addHandler(-1);
    lua_pop(M, 1);
    return handler;
}

int PushScheduled(lua_State* L, Node* node)
{
    QO_LUA_STACK_GUARD(L, 1);
    LuaEngine* engine = LuaEngine::fromState(L);
    const int id = engine ? engine->scheduleHandler(node, KeepFunction(engine, L, 2)) : 0;
    if (id > 0)
        lua_pushinteger(L, id);
    else
        lua_pushnil(L);
    return 1;
}

// node:scheduleScriptUpdate(fn) -> id: fn(dt) on every tick until the
// schedule goes; nil when the engine closes.
int ScheduleScriptUpdate(lua_State* L)
{
    tolua_Error error;
    Node* node = CheckNode(L, &error, "#ferror in function 'scheduleScriptUpdate'.",
        "invalid 'self' in function 'scheduleScriptUpdate'");
    if (!lua_isfunction(L, 2) || !tolua_isnoobj(L, 3, &error)) {
        if (!lua_isfunction(L, 2)) {
            error.index = 2;
            error.array = 0;
            error.type = "function";
        }
        tolua_error(L, "#ferror in function 'scheduleScriptUpdate'.", &error);
    }
    return PushScheduled(L, node);
}

int PushUnscheduled(lua_State* L, Node* node, int id)
{
    QO_LUA_STACK_GUARD(L, 1);
    LuaEngine* engine = LuaEngine::fromState(L);
    lua_pushboolean(L, engine && engine->unscheduleHandler(node, id));
    return 1;
}

// node:unscheduleScriptUpdate(id) -> whether `id` was a script update of the
// node.
int UnscheduleScriptUpdate(lua_State* L)
{
    tolua_Error error;
    Node* node = CheckNode(L, &error, "#ferror in function 'unscheduleScriptUpdate'.",
        "invalid 'self' in function 'unscheduleScriptUpdate'");
    if (!tolua_isnumber(L, 2, 0, &error) || !tolua_isnoobj(L, 3, &error))
        tolua_error(L, "#ferror in function 'unscheduleScriptUpdate'.", &error);
    return PushUnscheduled(L, node, static_cast<int>(tolua_tonumber(L, 2, 0)));
}

} // namespace

void OpenBindingHelpers(lua_State* L)
{
    QO_LUA_STACK_GUARD(L, 0);
    tolua_beginmodule(L, nullptr);
    tolua_beginmodule(L, "engine");
    tolua_beginmodule(L, "Node");
    tolua_function(L, "scheduleScriptUpdate", ScheduleScriptUpdate);
    tolua_function(L, "unscheduleScriptUpdate", UnscheduleScriptUpdate);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

} // namespace engine
