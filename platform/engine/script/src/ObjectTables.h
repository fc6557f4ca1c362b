#pragma once
// What a state's tolua++ tables know of native objects. tolua++ keeps one
// userdata per object address in a pointer-to-userdata table ("tolua_ubox":
// one in the registry, one per class hierarchy in the classes' metatables,
// shared by a base and the classes derived from it) and the objects a script
// owns in the registry's "tolua_gc" (address -> metatable). Game thread only,
// like the state.

struct lua_State;

namespace engine {

// Run once the state's bindings are open: notes every pointer-to-userdata
// table of the state's classes (a binding opened later shares them when its
// classes derive from bound ones), and gives every class derived from Ref
// without its own collector one that releases (tolua++'s default collector
// would free() the object).
void IndexObjectTables(lua_State* L);

// `object` is destroyed: its userdata, in every pointer-to-userdata table,
// holds null from now on (the binding's checks answer "invalid 'self' ...")
// and leaves the table, so a new object at the address gets a fresh userdata;
// the script no longer owns it.
void ForgetScriptObject(lua_State* L, const void* object);

// The script no longer owns `object`: a later collection of its userdata
// leaves it alone.
void DisownScriptObject(lua_State* L, const void* object);

} // namespace engine
