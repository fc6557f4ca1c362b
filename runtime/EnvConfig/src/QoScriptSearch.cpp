#include "QoScriptSearch.h"

#include "QoFileAccess.h"

#include <cerrno>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// Lua errors unwind with longjmp, which skips C++ destructors: the helpers
// below leave their result or error message on the stack and return, and only
// QoScriptSearch, holding no C++ objects when it raises, throws the error.

// The whole file; false with `err` set when it cannot be read or is empty
// (an empty file counts as read when `bEmptyIsChunk`).
bool ReadScript(const StringT& path, bool bEmptyIsChunk, StringT& out, int& err)
{
    out.clear();
    void* handle = nullptr;
    if (QoFOpen(path.c_str(), handle) != QOR_OK) {
        err = errno;
        return false;
    }
    const long length = QoFGetLen(handle);
    int got = 0;
    if (length > 0) {
        out.resize(static_cast<size_t>(length));
        got = QoFRead(&out[0], 1, static_cast<unsigned>(length), handle);
    }
    err = errno;
    QoFClose(handle);
    if (length == 0 && bEmptyIsChunk)
        return true;
    if (length < 1 || got < 1)
        return false;
    out.resize(static_cast<size_t>(got));
    return true;
}

// Compiles one found module file, source text or precompiled chunk alike:
// true with the chunk on the stack, false with the loader's error message.
bool LoadModuleFile(lua_State* L, const char* module, const StringT& path, bool bEmptyIsChunk)
{
    StringT bytes;
    int err = 0;
    if (!ReadScript(path, bEmptyIsChunk, bytes, err)) {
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

// Looks each candidate up, trying ".dat" where the ".lua" form is missing.
// True with the chunk or the "no file" list on the stack; false with an error
// message.
bool FindModule(lua_State* L, const char* module, int nPackageIndex, bool bEmptyIsChunk)
{
    StringT name(module);
    name.ReplaceStr(".", "/");

    const char* pathList = nullptr;
    if (lua_istable(L, nPackageIndex)) {
        lua_getfield(L, nPackageIndex, "path");
        pathList = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
    } else {
        lua_pushnil(L);
    }
    if (!pathList) {
        lua_pop(L, 1);
        lua_pushfstring(L, "'package.%s' must be a string", "path");
        return false;
    }
    // Read anew on every call: scripts may change the path.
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
            return LoadModuleFile(L, module, candidate, bEmptyIsChunk);
        candidate.ReplaceStr(".lua", ".dat");
        if (QoFCheck(candidate.c_str(), QOFT_ANY))
            return LoadModuleFile(L, module, candidate, bEmptyIsChunk);
        notFound += "\n\tno file '" + candidate + "'";
    }
    lua_pushlstring(L, notFound.data(), notFound.size());
    return true;
}

} // namespace

void QoOpenScriptLibrary(lua_State* L, int (*open)(lua_State*), const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void QoOpenScriptLibraries(lua_State* L)
{
    QoOpenScriptLibrary(L, luaopen_base, "");
    QoOpenScriptLibrary(L, luaopen_package, LUA_LOADLIBNAME);
    QoOpenScriptLibrary(L, luaopen_table, LUA_TABLIBNAME);
    QoOpenScriptLibrary(L, luaopen_string, LUA_STRLIBNAME);
    QoOpenScriptLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    QoOpenScriptLibrary(L, luaopen_io, LUA_IOLIBNAME);
    QoOpenScriptLibrary(L, luaopen_os, LUA_OSLIBNAME);
}

int QoScriptSearch(lua_State* L, int nPackageIndex, bool bEmptyIsChunk)
{
    const char* module = luaL_checkstring(L, 1);
    if (nPackageIndex < 0 && nPackageIndex > LUA_REGISTRYINDEX)
        nPackageIndex = lua_gettop(L) + nPackageIndex + 1;
    if (!FindModule(L, module, nPackageIndex, bEmptyIsChunk))
        return lua_error(L);
    return 1;
}
