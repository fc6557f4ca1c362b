#pragma once
// The engine's script binding, generated from engine.pkg: the director's
// pause, resume and frame count in the script table "engine".

struct lua_State;

// Registers the binding in L; answers 0.
int tolua_engine_open(lua_State* L);
