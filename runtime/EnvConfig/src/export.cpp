// The configuration interpreter: a short-lived Lua state that runs the
// configuration scripts, which declare the schema through the generated
// interface of export.pkg.

#include "KFDBInfoFinderImpl.h"
#include "QoFileAccess.h"
#include "QoLog.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

const char kScriptPath[] = "script/?.lua;script/base/?.lua;";

// The whole file into `out`. An existing empty file is a valid (empty) chunk,
// which the whole-file read alone cannot tell from a missing one.
bool ReadScript(const StringT& path, StringT& out)
{
    out = QoFReadAll(path.c_str());
    if (!out.empty())
        return true;
    void* handle = nullptr;
    if (QoFOpen(path.c_str(), handle) != QOR_OK)
        return false;
    const long length = QoFGetLen(handle);
    QoFClose(handle);
    return length == 0;
}

// Lua errors unwind with longjmp, which skips C++ destructors: the helpers
// below leave their result or error message on the stack and return, and only
// the searcher itself, holding no C++ objects, raises the error.

// Compiles one found module file: true with the chunk on the stack, false
// with the loader's error message.
bool LoadModuleFile(lua_State* L, const char* module, const StringT& path)
{
    StringT bytes;
    if (!ReadScript(path, bytes)) {
        const int err = errno;
        lua_pushfstring(L, "cannot %s %s: %s", "open", path.c_str(), std::strerror(err));
    } else {
        const StringT chunkName = "@" + path;
        if (luaL_loadbuffer(L, bytes.data(), bytes.size(), chunkName.c_str()) == 0)
            return true;
    }
    lua_pushfstring(
        L, "error loading module '%s' from file '%s':\n\t%s", module, path.c_str(), lua_tostring(L, -1));
    lua_remove(L, -2);
    return false;
}

// Looks each candidate up through the file layer (patch folder, resource
// folder, package), trying ".dat" where the ".lua" form is missing. True with
// the chunk or the "no file" list on the stack; false with an error message.
bool FindModule(lua_State* L, const char* module)
{
    StringT name(module);
    name.ReplaceStr(".", "/");

    lua_getfield(L, lua_upvalueindex(1), "path");
    const char* pathList = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
    if (!pathList) {
        lua_pop(L, 1);
        lua_pushfstring(L, "'package.%s' must be a string", "path");
        return false;
    }
    const StringT templates(pathList);
    lua_pop(L, 1);

    StringT notFound;
    std::size_t begin = 0;
    while (begin <= templates.size()) {
        std::size_t end = templates.find(';', begin);
        if (end == StringT::npos)
            end = templates.size();
        StringT candidate(templates.substr(begin, end - begin));
        begin = end + 1;
        if (candidate.empty())
            continue;
        candidate.ReplaceStr("?", name);
        if (QoFCheck(candidate.c_str(), QOFT_ANY))
            return LoadModuleFile(L, module, candidate);
        candidate.ReplaceStr(".lua", ".dat");
        if (QoFCheck(candidate.c_str(), QOFT_ANY))
            return LoadModuleFile(L, module, candidate);
        notFound += "\n\tno file '" + candidate + "'";
    }
    lua_pushlstring(L, notFound.data(), notFound.size());
    return true;
}

// Replaces Lua's file searcher in package.loaders; upvalue 1 is the package table.
int PackageSearcher(lua_State* L)
{
    const char* module = luaL_checkstring(L, 1);
    if (!FindModule(L, module))
        return lua_error(L);
    return 1;
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// require `module` in protected mode; a failure is logged with its message.
bool RequireModule(lua_State* L, const char* module)
{
    lua_getglobal(L, "require");
    lua_pushstring(L, module);
    if (lua_pcall(L, 1, 0, 0) == 0)
        return true;
    const char* message = lua_tostring(L, -1);
    WriteLog("Lua: require %s> %s", module, message ? message : "(error object is not a string)");
    lua_pop(L, 1);
    return false;
}

} // namespace

bool LoadLuaConfig(const StringT& resPath)
{
    lua_State* L = luaL_newstate();
    QO_IF_NOT(NULL != L)
    {
        return false;
    }
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_package, LUA_LOADLIBNAME);
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(L, luaopen_io, LUA_IOLIBNAME);
    OpenLibrary(L, luaopen_os, LUA_OSLIBNAME);

    lua_getglobal(L, LUA_LOADLIBNAME);
    if (!resPath.empty()) {
        lua_getfield(L, -1, "loaders");
        lua_pushvalue(L, -2);
        lua_pushcclosure(L, PackageSearcher, 1);
        lua_rawseti(L, -2, 2);
        lua_pop(L, 1);
    }
    lua_pushstring(L, kScriptPath);
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);

    tolua_export_open(L);

    const bool succ = RequireModule(L, "EnvConfig") && RequireModule(L, "GameConfig");
    lua_close(L);
    return succ;
}
