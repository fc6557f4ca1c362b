#pragma once
// A check for the hand-written helpers of a script binding: a guard notes the
// depth of a Lua stack when made and, when it goes, writes the assertion line
// (QoCheck.h) unless the stack is as deep again plus the results the function
// declares. Declare it first in the function, through QO_LUA_STACK_GUARD, so
// every return is checked and the line names the function's file and line.
// The state must outlive the guard. Game thread only, like the state.

#include "QoCheck.h"

struct lua_State;

namespace engine {

class LuaStackGuard {
public:
    // `condition` is the assertion's text; `line` and `path` name the guard.
    LuaStackGuard(lua_State* L, int results, const char* condition, int line, const char* path);
    ~LuaStackGuard();
    LuaStackGuard(const LuaStackGuard&) = delete;
    LuaStackGuard& operator=(const LuaStackGuard&) = delete;

private:
    lua_State* m_state;
    int m_expected;
    const char* m_condition;
    int m_line;
    const char* m_path;
};

} // namespace engine

#define QO_LUA_GUARD_JOIN2(a, b) a##b
#define QO_LUA_GUARD_JOIN(a, b) QO_LUA_GUARD_JOIN2(a, b)

// Checks that the enclosing scope leaves `L` with `results` more values than
// it found (0: balanced; negative: the scope pops that many). One scope may
// guard several states, one guard each.
#define QO_LUA_STACK_GUARD(L, results)                                                                       \
    ::engine::LuaStackGuard QO_LUA_GUARD_JOIN(qoLuaStackGuard, __LINE__)(                                    \
        (L), (results), "lua_gettop(" #L ") == entry + " #results, __LINE__, QO_SOURCE_PATH)
