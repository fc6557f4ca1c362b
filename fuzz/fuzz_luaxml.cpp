// Any bytes given to xml.eval on a bare Lua state: no crash, no exception out,
// every table it answers nests no deeper than the module's limit (the check
// made before rapidxml runs counted right), and survives a print-and-parse
// round trip: the text xml.str makes parses again, and from then on printing
// and parsing change nothing.
#include "xml.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

const char kCheck[] = R"lua(
local function same(a, b)
    if type(a) ~= "table" or type(b) ~= "table" then
        return a == b
    end
    for k, v in pairs(a) do
        if not same(v, rawget(b, k)) then
            return false
        end
    end
    for k in pairs(b) do
        if rawget(a, k) == nil then
            return false
        end
    end
    return true
end

local function depth(t)
    local deepest = 0
    for _, item in ipairs(t) do
        if type(item) == "table" then
            deepest = math.max(deepest, depth(item))
        end
    end
    return deepest + 1
end

return function(text)
    local t = xml.eval(text)
    if not t then
        return
    end
    if depth(t) > 256 then
        error("nesting limit passed")
    end
    local printed = xml.str(t)
    local again = xml.eval(printed)
    if not again then
        error("printed text does not parse: " .. printed)
    end
    if not same(again, xml.eval(xml.str(again))) then
        error("round trip changed the table: " .. printed)
    end
end
)lua";

lua_State* g_pState = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pState = luaL_newstate();
    luaL_openlibs(g_pState);
    lua_pushcfunction(g_pState, luaopen_xml);
    lua_call(g_pState, 0, 0);
    if (luaL_loadstring(g_pState, kCheck) != 0 || lua_pcall(g_pState, 0, 1, 0) != 0) {
        std::fprintf(stderr, "%s\n", lua_tostring(g_pState, -1));
        std::abort();
    }
    lua_setfield(g_pState, LUA_REGISTRYINDEX, "check");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lua_State* L = g_pState;
    lua_getfield(L, LUA_REGISTRYINDEX, "check");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        std::abort();
    }
    return 0;
}
