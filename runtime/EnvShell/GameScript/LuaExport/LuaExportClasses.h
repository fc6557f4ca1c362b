#pragma once
// What the script interface's classes do beyond what tolua++ gives them, set
// once the binding is open:
// - calling a class table (`CMd5("abc")`) answers every result of the
//   constructor, as `new` and `new_local` do: the object and its echoed
//   arguments (tolua++'s own class call keeps the object alone);
// - a method looked up on an object without a peer table is found in its
//   class's metatable at once; everything else (peers, fields, array access,
//   base classes) takes tolua++'s own way, so what a lookup finds is the same.
// Game thread only, like the state.

struct lua_State;

// Applies both to every class registered in L so far.
void QoLuaExportFinishClasses(lua_State* L);
