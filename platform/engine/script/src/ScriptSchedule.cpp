/*
 * Passes each tick to the engine's handler call and, when destroyed, clears the engine's record of
 * it; a null engine turns both into no-ops.
 */
#include "ScriptSchedule.h"

#include "engine/LuaEngine.h"
#include "engine/LuaStackGuard.h"

extern "C" {
#include <lua.h>
}

namespace engine {

ScriptSchedule::ScriptSchedule(LuaEngine* engine, int handler, const Node* target)
    : m_engine(engine)
    , m_handler(handler)
    , m_target(target)
{
}

ScriptSchedule::~ScriptSchedule()
{
    if (!m_engine)
        return;
    m_engine->removeHandler(m_handler);
    m_engine->forgetSchedule(this);
}

void ScriptSchedule::run(float dt)
{
    if (!m_engine)
        return;
    lua_State* L = m_engine->getLuaState();
    QO_LUA_STACK_GUARD(L, 0);
    lua_pushnumber(L, dt);
    // The call also pops the argument when the handler is gone.
    m_engine->executeFunctionByHandler(m_handler, 1);
}

} // namespace engine
