#pragma once
// The scripts' interface to the framework, generated from LuaExport.pkg.

struct lua_State;

// Registers the interface in L's global table; answers 1 (the binding as a
// Lua module's result).
int tolua_LuaExport_open(lua_State* L);

extern "C" {
// The same opener under a Lua C module's name.
int luaopen_LuaExport(lua_State* L);
}
