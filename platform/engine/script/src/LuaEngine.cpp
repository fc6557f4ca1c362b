#include "engine/LuaEngine.h"

#include "EngineBinding.h"
#include "ObjectTables.h"
#include "ScriptSchedule.h"
#include "engine/Director.h"
#include "engine/LuaStackGuard.h"
#include "engine/Node.h"
#include "engine/Ref.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <thread>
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

// Registry field holding handler -> function.
const char kHandlers[] = "engine.handlers";
// Registry field holding the engine that made the state.
const char kEngine[] = "engine.LuaEngine";

// Handlers count up in the whole process and are never reused: a widget that
// outlived a reload holds a handler no later engine answers.
int s_lastHandler = 0;

// The open engines; the destroy hook is installed while there is one.
std::vector<LuaEngine*>& OpenEngines()
{
    static std::vector<LuaEngine*> engines;
    return engines;
}

// The thread the engines run on. Ref destructions elsewhere (a loader's
// texture) are of objects no script has seen.
std::atomic<std::thread::id> s_gameThread;

void ForgetInScripts(Ref* object)
{
    if (std::this_thread::get_id() != s_gameThread.load())
        return;
    for (const LuaEngine* engine : OpenEngines())
        ForgetScriptObject(engine->getLuaState(), object);
}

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
    OpenBindingHelpers(L);
    // Bindings of higher layers build on the engine's classes: they come after.
    for (const ScriptOpener opener : Openers())
        opener(L);
    IndexObjectTables(L);
    s_defaultEngine = new LuaEngine(L);
    return s_defaultEngine;
}

LuaEngine* LuaEngine::fromState(lua_State* L)
{
    QO_LUA_STACK_GUARD(L, 0);
    lua_getfield(L, LUA_REGISTRYINDEX, kEngine);
    auto* engine = static_cast<LuaEngine*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return engine;
}

LuaEngine::LuaEngine(lua_State* state)
    : m_state(state)
{
    lua_pushlightuserdata(m_state, this);
    lua_setfield(m_state, LUA_REGISTRYINDEX, kEngine);
    std::vector<LuaEngine*>& engines = OpenEngines();
    if (engines.empty()) {
        s_gameThread.store(std::this_thread::get_id());
        Ref::setDestroyHook(ForgetInScripts);
    }
    engines.push_back(this);
}

LuaEngine::~LuaEngine()
{
    if (s_defaultEngine == this)
        s_defaultEngine = nullptr;
    // No script update may call into the closed state, nor may a finalizer
    // that runs while it closes schedule one.
    m_closing = true;
    std::vector<ScriptSchedule*> schedules;
    schedules.swap(m_schedules);
    std::vector<int> ids;
    for (ScriptSchedule* schedule : schedules) {
        ids.push_back(schedule->getId());
        schedule->detach();
    }
    // Schedules live in the director's scheduler: with one left, it exists.
    if (!ids.empty()) {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        for (const int id : ids)
            scheduler->unschedule(id);
    }
    // Objects its finalizers destroy still leave this state's tables.
    lua_close(m_state);
    std::vector<LuaEngine*>& engines = OpenEngines();
    engines.erase(std::remove(engines.begin(), engines.end(), this), engines.end());
    if (engines.empty())
        Ref::setDestroyHook(nullptr);
}

int LuaEngine::addHandler(int index)
{
    lua_State* L = m_state;
    if (!lua_isfunction(L, index) || s_lastHandler == std::numeric_limits<int>::max())
        return 0;
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    PushHandlers(L);
    lua_pushvalue(L, index);
    lua_rawseti(L, -2, ++s_lastHandler);
    lua_pop(L, 1);
    return s_lastHandler;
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

int LuaEngine::scheduleHandler(Node* node, int handler)
{
    pushHandler(handler);
    const bool known = lua_isfunction(m_state, -1);
    lua_pop(m_state, 1);
    if (!node || !known || m_closing) {
        removeHandler(handler);
        return 0;
    }
    auto schedule = std::make_shared<ScriptSchedule>(this, handler, node);
    m_schedules.push_back(schedule.get());
    const int id = node->schedule([schedule](float dt) { schedule->run(dt); });
    schedule->setId(id);
    return id;
}

bool LuaEngine::unscheduleHandler(Node* node, int id)
{
    for (const ScriptSchedule* schedule : m_schedules) {
        if (schedule->getId() == id && schedule->getTarget() == node) {
            node->unschedule(id);
            return true;
        }
    }
    return false;
}

void LuaEngine::forgetSchedule(const ScriptSchedule* schedule)
{
    m_schedules.erase(std::remove(m_schedules.begin(), m_schedules.end(), schedule), m_schedules.end());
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
