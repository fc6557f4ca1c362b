#pragma once
// The engine's script binding in the script table "engine": the classes
// generated from engine.pkg (objects, nodes, scenes, sprites, geometry values,
// the director) and the hand-written helpers of BindingHelpers.cpp.

struct lua_State;

// Registers the generated classes in L; answers 0.
int tolua_engine_open(lua_State* L);

namespace engine {

// Adds the hand-written helpers to the classes; after tolua_engine_open.
void OpenBindingHelpers(lua_State* L);

} // namespace engine
