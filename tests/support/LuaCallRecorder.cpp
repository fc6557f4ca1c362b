#include "LuaCallRecorder.h"

#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

const char kLuaCallRecorder[] = R"lua(
calls = {}
function RecordCall(name, ...)
    calls[#calls + 1] = { name = name, n = select('#', ...), ... }
end
function RecordCallsTo(names)
    for _, name in ipairs(names) do
        _G[name] = function(...) RecordCall(name, ...) end
    end
end
)lua";

namespace {

std::string Quoted(const char* bytes, size_t length)
{
    std::string text = "\"";
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] == '\0')
            text += "\\0";
        else
            text += bytes[i];
    }
    return text + "\"";
}

// The value at `index` as a call's argument shows it.
std::string Argument(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* bytes = lua_tolstring(L, index, &length);
        return Quoted(bytes, length);
    }
    case LUA_TNUMBER: {
        char number[64];
        std::snprintf(number, sizeof(number), LUA_NUMBER_FMT, lua_tonumber(L, index));
        return number;
    }
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    default:
        return lua_typename(L, lua_type(L, index));
    }
}

// The call record on top of the stack as text.
std::string CallText(lua_State* L)
{
    lua_getfield(L, -1, "name");
    const char* name = lua_tostring(L, -1);
    std::string text = name ? name : lua_typename(L, lua_type(L, -1));
    lua_pop(L, 1);
    lua_getfield(L, -1, "n");
    const int count = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    text += "(";
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        text += (i > 1 ? ", " : "") + Argument(L, -1);
        lua_pop(L, 1);
    }
    return text + ")";
}

} // namespace

std::vector<std::string> TakeLuaCalls(lua_State* L)
{
    std::vector<std::string> taken;
    lua_getglobal(L, "calls");
    for (int i = 1; lua_istable(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        taken.push_back(CallText(L));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_newtable(L);
    lua_setglobal(L, "calls");
    return taken;
}

std::string RunLuaChunk(lua_State* L, const std::string& source)
{
    if (luaL_loadbuffer(L, source.data(), source.size(), "=test") == 0 && lua_pcall(L, 0, 0, 0) == 0)
        return std::string();
    const char* error = lua_tostring(L, -1);
    std::string text = error ? error : "error without a message";
    lua_pop(L, 1);
    return text;
}
