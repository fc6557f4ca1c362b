/*
 * Notes the stack height a scope must end at, its entry height plus the declared results, and logs
 * a mismatch without correcting the stack.
 */
#include "engine/LuaStackGuard.h"

extern "C" {
#include <lua.h>
}

namespace engine {

LuaStackGuard::LuaStackGuard(lua_State* L, int results, const char* condition, int line, const char* path)
    : m_state(L)
    , m_expected(lua_gettop(L) + results)
    , m_condition(condition)
    , m_line(line)
    , m_path(path)
{
}

LuaStackGuard::~LuaStackGuard()
{
    if (lua_gettop(m_state) != m_expected)
        WriteLog("*ASSERT(%s) in %d line of %s*", m_condition, m_line, m_path);
}

} // namespace engine
