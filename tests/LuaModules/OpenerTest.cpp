// Each opener sets its global and its loaded module and returns that table.
#include "base64.h"
#include "fenv.h"
#include "struct.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

struct Opener {
    const char* szName;
    lua_CFunction open;
};

const Opener kOpeners[] = {
    { "base64", luaopen_base64 },
    { "struct", luaopen_struct },
    { "fenv", luaopen_fenv },
};

TEST(OpenerTest, SetsTheGlobalAndTheLoadedModuleAndReturnsTheTable)
{
    for (const Opener& opener : kOpeners) {
        SCOPED_TRACE(opener.szName);
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        ASSERT_EQ(opener.open(L), 1);
        ASSERT_TRUE(lua_istable(L, -1));
        lua_getglobal(L, opener.szName);
        EXPECT_TRUE(lua_rawequal(L, -1, -2));
        lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
        lua_getfield(L, -1, opener.szName);
        EXPECT_TRUE(lua_rawequal(L, -1, -4));
        lua_close(L);
    }
}

} // namespace
