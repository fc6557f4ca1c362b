/*
 * Drives QO_LUA_STACK_GUARD through scopes that keep or break their declared change in Lua stack
 * height, and compares the log lines that result. Each helper that can trip the guard stores the
 * guard's own source line in g_guardLine, and AssertionLine builds the exact expected text from
 * it. A test has to read g_guardLine after its helper has run and before another helper overwrites
 * it.
 */
#include "engine/LuaStackGuard.h"

#include "LogCapture.h"
#include "QoLog.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

int g_guardLine = 0;

std::string AssertionLine(const char* condition, int line)
{
    return std::string("*ASSERT(") + condition + ") in " + std::to_string(line) + " line of " + QO_SOURCE_PATH
        + "*";
}

// Declares `results`, then pushes `change` values (pops when negative).
void Work(lua_State* L, int results, int change)
{
    // The + 1 names the line directly below, so nothing may come between these two statements, not
    // even a comment.
    g_guardLine = __LINE__ + 1;
    QO_LUA_STACK_GUARD(L, results);
    for (int i = 0; i < change; ++i)
        lua_pushnil(L);
    if (change < 0)
        lua_pop(L, -change);
}

// Balanced on the normal path; the early return leaves a value behind.
void LeakOnEarlyReturn(lua_State* L, bool early)
{
    g_guardLine = __LINE__ + 1;
    QO_LUA_STACK_GUARD(L, 0);
    lua_pushnil(L);
    if (early)
        return;
    lua_pop(L, 1);
}

// Balanced on L, one value left on M.
void TwoStates(lua_State* L, lua_State* M)
{
    QO_LUA_STACK_GUARD(L, 0);
    // Only the guard on M is expected to report, so its line is the one recorded.
    g_guardLine = __LINE__ + 1;
    QO_LUA_STACK_GUARD(M, 0);
    lua_pushnil(L);
    lua_pushnil(M);
    lua_pop(L, 1);
}

class LuaStackGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        ASSERT_NE(L, nullptr);
        // Values a caller left below the guarded function.
        lua_pushnil(L);
        // A case that pops takes one of these instead of running below an empty stack.
        lua_pushnil(L);
    }
    void TearDown() override { lua_close(L); }

    lua_State* L = nullptr;
    LogCapture m_log;
};

TEST_F(LuaStackGuardTest, OnlyAnUnbalancedScopeWritesItsAssertionLine)
{
    // With two values at entry, results 1 and change 2 end at height 4 where 3 was declared, so a
    // line is due; -2 and -1 end at 1 where 0 was declared.
    const struct {
        int results;
        int change;
        bool reported;
    } cases[] = {
        { 0, 0, false },
        { 1, 1, false },
        { 2, 2, false },
        { -1, -1, false },
        { 0, 1, true },
        { 0, -1, true },
        { 1, 0, true },
        { 1, 2, true },
        { -2, -1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "results " << c.results << ", change " << c.change);
        m_log.Clear();
        QoLogResetRing();
        // The previous case may have left another height: 3 after { 1, 1 }, 1 after { -1, -1 }.
        lua_settop(L, 2);
        Work(L, c.results, c.change);
        // The condition text carries the guard's argument as it is spelled there: the name
        // `results` here, a literal 0 in the other helpers.
        if (c.reported)
            EXPECT_EQ(m_log.Lines(),
                std::vector<std::string> { AssertionLine("lua_gettop(L) == entry + results", g_guardLine) });
        else
            EXPECT_TRUE(m_log.Lines().empty());
    }
}

TEST_F(LuaStackGuardTest, EveryReturnIsChecked)
{
    LeakOnEarlyReturn(L, false);
    EXPECT_TRUE(m_log.Lines().empty());
    // The log was still empty after the balanced run, so the single line expected next comes from
    // the early return.
    LeakOnEarlyReturn(L, true);
    EXPECT_EQ(
        m_log.Lines(), std::vector<std::string> { AssertionLine("lua_gettop(L) == entry + 0", g_guardLine) });
}

TEST_F(LuaStackGuardTest, EachStateHasItsOwnGuard)
{
    lua_State* M = luaL_newstate();
    ASSERT_NE(M, nullptr);
    TwoStates(L, M);
    EXPECT_EQ(
        m_log.Lines(), std::vector<std::string> { AssertionLine("lua_gettop(M) == entry + 0", g_guardLine) });
    // The fixture closes only L.
    lua_close(M);
}

} // namespace
