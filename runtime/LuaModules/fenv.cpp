#include "fenv.h"

#include <climits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// Lua errors unwind with longjmp: these functions hold nothing with a
// destructor.

namespace {

// The level in argument 1, read as a number: through lua_Integer a level
// beyond int would be cut (2^32 + 1 to 1 in a 64-bit build) or saturated (in
// a 32-bit one), and NaN would become 0.
int CheckLevel(lua_State* L, bool bLevelDefault)
{
    const lua_Number level = bLevelDefault ? luaL_optnumber(L, 1, 1) : luaL_checknumber(L, 1);
    // The test also refuses NaN.
    luaL_argcheck(L, level >= 0, 1, "level must be non-negative");
    luaL_argcheck(L, level <= INT_MAX, 1, "invalid level");
    return static_cast<int>(level);
}

// Pushes the function argument 1 names: the function itself, or the function
// running at that stack level (`bLevelDefault`: an absent argument means 1).
void PushTarget(lua_State* L, bool bLevelDefault)
{
    if (lua_isfunction(L, 1)) {
        lua_pushvalue(L, 1);
        return;
    }
    const int nLevel = CheckLevel(L, bLevelDefault);
    lua_Debug ar;
    if (lua_getstack(L, nLevel, &ar) == 0)
        luaL_argerror(L, 1, "invalid level");
    lua_getinfo(L, "f", &ar);
    // A level lost to a tail call has no function left on the stack.
    if (lua_isnil(L, -1))
        luaL_argerror(L, 1, "invalid level");
}

int GetFenv(lua_State* L)
{
    PushTarget(L, true);
    lua_getfenv(L, -1);
    return 1;
}

int SetFenv(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    PushTarget(L, false);
    if (lua_iscfunction(L, -1))
        return 1;
    lua_pushvalue(L, 2);
    if (lua_setfenv(L, -2) == 0)
        luaL_error(L, "'setfenv' cannot change environment of given object");
    return 1;
}

const luaL_Reg kFunctions[] = {
    { "getfenv", GetFenv },
    { "setfenv", SetFenv },
    { nullptr, nullptr },
};

} // namespace

int luaopen_fenv(lua_State* L)
{
    luaL_register(L, "fenv", kFunctions);
    return 1;
}
