#pragma once
// The precompiled (luac) form of a Lua source text, as a game ships a .dat.

#include <cstddef>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

inline int QoAppendChunk(lua_State*, const void* data, size_t size, void* out)
{
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return 0;
}

// Empty when the source does not compile.
inline std::string Precompile(const std::string& source)
{
    std::string bytes;
    lua_State* L = luaL_newstate();
    if (luaL_loadstring(L, source.c_str()) == 0)
        lua_dump(L, QoAppendChunk, &bytes);
    lua_close(L);
    return bytes;
}
