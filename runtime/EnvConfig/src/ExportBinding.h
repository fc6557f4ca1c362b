#pragma once
// The configuration scripts' interface, generated from export.pkg: the field
// type constants, GetFdbInfoFinder, KFDBInfoFinderImpl and its FILE_STRUCT.

struct lua_State;

// Registers the interface in L; answers 0.
int tolua_export_open(lua_State* L);
