// The binding's type names and registration order: exactly the data model's
// types in scope (each with its "const " twin), the global functions first.
#include "GameScript/LuaExport/LuaExportBinding.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <tolua++.h>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

std::set<std::string> RegistryNames(lua_State* L)
{
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING)
            names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return names;
}

// The data model's 30 types, HTTP's opaque ones included.
const char* const kTypes[] = { "QoSize", "CQoUtil::SALT_KEY_INFO", "CUMengAgent", "QoEvtFunc",
    "CEngineDelegate", "IQoHttp::DownloadInfo", "QoEvtArgs", "QoReflectEvtArgs", "QoEvent", "CReflectSystem",
    "CVariableSystem", "CQoUtil", "CNetMgr", "Interface", "std::map<String,String>", "CQoDirUtils",
    "CEnvRoot", "CMd5", "QoEvent::Args", "CQoUtil::MEM_INFO", "BUFFER", "IHttpBufferReader",
    "IQoHttp::Response", "CRelayEvent", "QoPoint", "IQoHttp", "IQoHttp::Request", "CQoFilePack", "QoRect",
    "QoVector" };

TEST(TypeRegistry, OpeningRegistersExactlyTheTypesInScope)
{
    lua_State* L = luaL_newstate();
    // The library's own registry fields come with its first opening.
    tolua_open(L);
    const std::set<std::string> before = RegistryNames(L);
    tolua_LuaExport_open(L);
    const std::set<std::string> after = RegistryNames(L);
    lua_close(L);

    std::set<std::string> added;
    std::set_difference(
        after.begin(), after.end(), before.begin(), before.end(), std::inserter(added, added.end()));
    std::set<std::string> expected;
    for (const char* type : kTypes) {
        expected.insert(type);
        expected.insert(std::string("const ") + type);
    }
    EXPECT_EQ(60u, expected.size());
    EXPECT_EQ(expected, added);
}

// Of the types in scope only IQoHttp is an Interface: an object of any other
// is refused where an Interface is asked for.
TEST(TypeRegistry, IQoHttpAloneDerivesFromTheOpaqueInterface)
{
    lua_State* L = luaL_newstate();
    tolua_open(L);
    tolua_LuaExport_open(L);
    // Distinct addresses, never dereferenced: the library keeps one object
    // per address.
    char objects[std::size(kTypes)];
    std::set<std::string> interfaces;
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        tolua_pushusertype(L, &objects[i], kTypes[i]);
        tolua_Error error;
        if (tolua_isusertype(L, lua_gettop(L), "Interface", 0, &error))
            interfaces.insert(kTypes[i]);
        lua_pop(L, 1);
    }
    lua_close(L);
    EXPECT_EQ((std::set<std::string> { "IQoHttp", "Interface" }), interfaces);
}

// One registration of the global table: a class, a module, a function or a
// constant, in the order tolua_LuaExport_open makes them.
std::vector<std::string> GlobalRegistrations()
{
    std::ifstream in(QO_LUA_EXPORT_GENERATED);
    std::string line;
    while (std::getline(in, line)
        && line.find("TOLUA_API int tolua_LuaExport_open (lua_State* tolua_S)") != 0) { }
    const std::regex call(
        R"(^\s*tolua_(cclass|module|function|constant|variable|beginmodule|endmodule)\(tolua_S,?"?([^",)]*))");
    std::vector<std::string> names;
    int depth = 0;
    while (std::getline(in, line) && line != "}") {
        std::smatch m;
        if (!std::regex_search(line, m, call))
            continue;
        const std::string kind = m[1];
        if (kind == "beginmodule")
            ++depth;
        else if (kind == "endmodule")
            --depth;
        else if (depth == 1)
            names.push_back(m[2]);
    }
    return names;
}

// Constants count as their group, so the order reads as the groups'.
std::string Group(const std::string& name)
{
    for (const char* prefix :
        { "GV_", "UV_", "RELAY_EVENT_", "NETWORK_", "DEVICE_TOKEN_", "REFLECT_EVENT_" }) {
        if (name.rfind(prefix, 0) == 0)
            return prefix;
    }
    return name;
}

TEST(TypeRegistry, EntriesAreRegisteredInTheFixedOrder)
{
    std::vector<std::string> order;
    for (const std::string& name : GlobalRegistrations()) {
        const std::string group = Group(name);
        if (std::find(order.begin(), order.end(), group) == order.end())
            order.push_back(group);
    }
    const std::vector<std::string> expected
        = { "WriteLog", "DbgPrtCon", "DbgPrtOut", "TimeGetTime", "QoUnzip", "QoGetStr", "CQoUtil", "QoVector",
              "QoPoint", "QoSize", "QoRect", "CMd5", "Qo", "QoEvtArgs", "QoEvtFunc", "CNetMgr", "GV_", "UV_",
              "CVariableSystem", "CReflectSystem", "RELAY_EVENT_", "NETWORK_", "DEVICE_TOKEN_",
              "REFLECT_EVENT_", "QoReflectEvtArgs", "CRelayEvent", "CEnvRoot", "CQoDirUtils", "QoEvent",
              "CQoFilePack", "IQoHttp", "IHttpBufferReader", "CEngineDelegate", "CUMengAgent" };
    EXPECT_EQ(expected, order);
}

} // namespace
