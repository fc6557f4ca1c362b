#include "engine/LuaEngine.h"

#include "EngineBinding.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace engine {

namespace {

// The key is on top of the stack; its value replaces it.
int GetGlobalField(lua_State* L)
{
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

} // namespace

void pushScriptGlobal(lua_State* L, const char* name)
{
    // A plain read serves every defined global; only a missing one can reach
    // a metatable, whose __index may raise.
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isnil(L, -1) || !lua_getmetatable(L, LUA_GLOBALSINDEX))
        return;
    lua_pop(L, 2);
    lua_pushcfunction(L, GetGlobalField);
    lua_pushstring(L, name);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

namespace {

// Engine objects live outside the runtime's memory tracker, like the director.
LuaEngine* s_defaultEngine = nullptr;

// Registry field holding handler -> function. Handlers count up and are never
// reused, so a stale handler can never reach a later function.
const char kHandlers[] = "engine.handlers";

void PushHandlers(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kHandlers);
}

std::vector<ScriptOpener>& Openers()
{
    static std::vector<ScriptOpener> openers;
    return openers;
}

} // namespace

void AddScriptOpener(ScriptOpener opener)
{
    std::vector<ScriptOpener>& openers = Openers();
    if (opener && std::find(openers.begin(), openers.end(), opener) == openers.end())
        openers.push_back(opener);
}

void RemoveScriptOpener(ScriptOpener opener)
{
    std::vector<ScriptOpener>& openers = Openers();
    openers.erase(std::remove(openers.begin(), openers.end(), opener), openers.end());
}

LuaEngine* LuaEngine::defaultEngine()
{
    if (s_defaultEngine)
        return s_defaultEngine;
    lua_State* L = luaL_newstate();
    if (!L)
        return nullptr;
    luaL_openlibs(L);
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kHandlers);
    tolua_engine_open(L);
    // Bindings of higher layers build on the engine's classes: they come after.
    for (const ScriptOpener opener : Openers())
        opener(L);
    s_defaultEngine = new LuaEngine(L);
    return s_defaultEngine;
}

LuaEngine::LuaEngine(lua_State* state)
    : m_state(state)
{
}

LuaEngine::~LuaEngine()
{
    if (s_defaultEngine == this)
        s_defaultEngine = nullptr;
    lua_close(m_state);
}

int LuaEngine::addHandler(int index)
{
    lua_State* L = m_state;
    if (!lua_isfunction(L, index))
        return 0;
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    PushHandlers(L);
    lua_pushvalue(L, index);
    lua_rawseti(L, -2, ++m_lastHandler);
    lua_pop(L, 1);
    return m_lastHandler;
}

void LuaEngine::removeHandler(int handler)
{
    lua_State* L = m_state;
    PushHandlers(L);
    lua_pushnil(L);
    lua_rawseti(L, -2, handler);
    lua_pop(L, 1);
}

void LuaEngine::pushHandler(int handler)
{
    lua_State* L = m_state;
    PushHandlers(L);
    lua_rawgeti(L, -1, handler);
    lua_remove(L, -2);
}

int LuaEngine::executeFunctionByHandler(int handler, int numArgs)
{
    lua_State* L = m_state;
    const int base = lua_gettop(L) - numArgs;
    pushHandler(handler);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, base);
        return 0;
    }
    lua_insert(L, base + 1);
    int messageHandler = 0;
    pushScriptGlobal(L, "__G__TRACKBACK__");
    if (lua_isfunction(L, -1)) {
        lua_insert(L, base + 1);
        messageHandler = base + 1;
    } else {
        lua_pop(L, 1);
    }
    int result = 0;
    if (lua_pcall(L, numArgs, 1, messageHandler) == 0) {
        if (lua_type(L, -1) == LUA_TNUMBER)
            result = static_cast<int>(lua_tointeger(L, -1));
        else if (lua_isboolean(L, -1))
            result = lua_toboolean(L, -1);
    }
    lua_settop(L, base);
    return result;
}

ScriptEngineManager* ScriptEngineManager::getInstance()
{
    static ScriptEngineManager manager;
    return &manager;
}

void ScriptEngineManager::setScriptEngine(LuaEngine* engine)
{
    // Setting the active engine again must not release it.
    if (engine == m_engine)
        return;
    removeScriptEngine();
    m_engine = engine;
}

void ScriptEngineManager::removeScriptEngine()
{
    delete m_engine;
    m_engine = nullptr;
}

} // namespace engine
