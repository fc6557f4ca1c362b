#pragma once
// The Lua C modules the scripts rely on, opened into the host's state.

struct lua_State;

// Opens, in this order: base64, bit, cjson, xml, lpeg, mime (the MIME core),
// socket (the socket core), struct, fenv. Each module table is the global of
// its name and package.loaded[name], so `require` never loads a second copy.
void QoOpenLuaModules(lua_State* L);
