#pragma once
// The "fenv" Lua module: function environments without the base library's
// special cases.
//   fenv.getfenv([f]) -> the environment table of f, a function or a stack
//     level (default 1, the calling function). Native functions answer their
//     own environment table.
//   fenv.setfenv(f, t) -> f after its environment became t. f is a function or
//     a level (no default); a native target is left unchanged and returned.
// A level is non-negative and must name a function on the stack; level 0 is the
// running fenv function itself, nothing more.

struct lua_State;

// Sets the global "fenv" (and package.loaded.fenv) and returns the table.
int luaopen_fenv(lua_State* L);
