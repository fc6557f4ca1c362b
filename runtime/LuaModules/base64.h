#pragma once
// The "base64" Lua module (standard alphabet, "=" padding):
//   base64.encode(s) -> the encoding of the bytes of s.
//   base64.decode(s) -> the bytes encoded in s. Characters outside the
//     alphabet (line breaks, spaces, anything else) are skipped; the first "="
//     ends the data. A trailing group of two or three characters yields one or
//     two bytes; a lone trailing character carries no whole byte and is dropped.
// Game thread only, like every Lua call.

struct lua_State;

// Sets the global "base64" (and package.loaded.base64) and returns the table.
int luaopen_base64(lua_State* L);
