#include "xml.h"

#include "QoFileAccess.h"
#include "xmlCodes.h"
#include "xmlScript.h"
#include "xmlTree.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// Lua errors unwind with longjmp, past C++ destructors: the functions here
// keep no C++ object with a destructor alive across a Lua call, and whatever
// a parse needs is owned by a box the collector frees.

namespace {

// Upvalues shared by the module's C functions.
enum { kUpCodes = 1, kUpMeta, kUpBoxMeta, kUpvalueCount = kUpBoxMeta };

XmlContext Context()
{
    return XmlContext { lua_upvalueindex(kUpCodes), lua_upvalueindex(kUpMeta), lua_upvalueindex(kUpBoxMeta) };
}

int PushNilAndMessage(lua_State* L, const char* format, const char* text)
{
    lua_pushnil(L);
    lua_pushfstring(L, format, text);
    return 2;
}

int Eval(lua_State* L)
{
    size_t len = 0;
    const char* text = luaL_checklstring(L, 1, &len);
    const XmlContext ctx = Context();
    XmlBox* box = XmlPushBox(L, ctx.nBoxMeta);
    if (!XmlBoxSetText(box, text, len))
        return PushNilAndMessage(L, "%s", "out of memory");
    return XmlPushRoot(L, box, ctx);
}

// Read through the file access layer, so a packaged file and its override in
// the patch folder load like any other resource. The file's bytes live only
// in this frame, which makes no Lua call.
bool ReadIntoBox(XmlBox* box, const char* path)
{
    const StringT bytes = QoFReadAll(path);
    return !bytes.empty() && XmlBoxSetText(box, bytes.data(), bytes.size());
}

int Load(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    const XmlContext ctx = Context();
    XmlBox* box = XmlPushBox(L, ctx.nBoxMeta);
    if (!ReadIntoBox(box, path))
        return PushNilAndMessage(L, "cannot read %s", path);
    return XmlPushRoot(L, box, ctx);
}

int RegisterCode(lua_State* L)
{
    size_t nDecoded = 0;
    size_t nEncoded = 0;
    const char* decoded = luaL_checklstring(L, 1, &nDecoded);
    const char* encoded = luaL_checklstring(L, 2, &nEncoded);
    luaL_argcheck(L, nDecoded > 0, 1, "empty text");
    luaL_argcheck(L, nEncoded > 0, 2, "empty entity");
    XmlRegisterCode(L, lua_upvalueindex(kUpCodes), decoded, nDecoded, encoded, nEncoded);
    return 0;
}

// The Lua half's text encoder.
int Encode(lua_State* L)
{
    size_t len = 0;
    const char* text = luaL_checklstring(L, 1, &len);
    const XmlCodes codes = XmlPushCodes(L, lua_upvalueindex(kUpCodes));
    XmlPushEncoded(L, codes, text, len);
    return 1;
}

// The Lua half's file writer: a plain file, replaced if it exists.
int WriteFile(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    size_t len = 0;
    const char* bytes = luaL_checklstring(L, 2, &len);
    FILE* file = std::fopen(path, "wb");
    bool bWritten = file != nullptr;
    int err = errno;
    if (file) {
        bWritten = std::fwrite(bytes, 1, len, file) == len;
        err = errno;
        if (std::fclose(file) != 0 && bWritten) {
            bWritten = false;
            err = errno;
        }
    }
    if (!bWritten) {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot write %s: %s", path, std::strerror(err));
        return 2;
    }
    lua_pushboolean(L, 1);
    return 1;
}

void PushClosure(lua_State* L, lua_CFunction function, int nFirstUpvalue)
{
    for (int i = 0; i < kUpvalueCount; ++i)
        lua_pushvalue(L, nFirstUpvalue + i);
    lua_pushcclosure(L, function, kUpvalueCount);
}

} // namespace

extern "C" int luaopen_xml(lua_State* L)
{
    static const luaL_Reg kNoFunctions[] = { { nullptr, nullptr } };
    // Creates the global "xml" and package.loaded.xml.
    luaL_register(L, "xml", kNoFunctions);
    const int module = lua_gettop(L);
    XmlPushDefaultCodes(L);
    lua_newtable(L);
    XmlOpenBoxMeta(L);
    const int upvalues = module + 1;

    static const luaL_Reg kFunctions[] = {
        { "eval", Eval },
        { "load", Load },
        { "registerCode", RegisterCode },
        { nullptr, nullptr },
    };
    for (const luaL_Reg* f = kFunctions; f->name; ++f) {
        PushClosure(L, f->func, upvalues);
        lua_setfield(L, module, f->name);
    }

    if (luaL_loadbuffer(L, kXmlScript, std::strlen(kXmlScript), "=xml") != 0)
        return lua_error(L);
    lua_pushvalue(L, module);
    lua_pushvalue(L, upvalues + kUpMeta - 1);
    PushClosure(L, Encode, upvalues);
    lua_pushcfunction(L, WriteFile);
    lua_call(L, 4, 0);
    lua_settop(L, module);
    return 1;
}
