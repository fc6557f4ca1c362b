#include "LuaHost.h"

#include "GameScript/QoLua.h"
#include "QoLog.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

void KeepLast(const char* message, void* context)
{
    *static_cast<std::string*>(context) = message;
}

// The value on top as text ("" for what tostring would not give as text).
std::string PopText(lua_State* L)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string result = text ? std::string(text, length) : std::string();
    lua_pop(L, 1);
    return result;
}

} // namespace

LuaHost::LuaHost()
{
    m_bReady = CQoLua::CreateSingleton() && CQoLua::GetSingleton()->Init();
    if (m_bReady)
        m_nBaseTop = lua_gettop(State());
}

LuaHost::~LuaHost()
{
    CQoLua::ReleaseSingleton();
}

lua_State* LuaHost::State() const
{
    return CQoLua::HasSingleton() ? CQoLua::GetSingleton()->GetState() : nullptr;
}

std::string LuaHost::Run(const std::string& source, const std::string& chunkName)
{
    lua_State* L = State();
    if (!L)
        return "no Lua host";
    if (luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str()) != 0)
        return PopText(L);
    std::string error;
    QoLogSetDebugCapture(&KeepLast, &error);
    const int status = CQoLua::LuaCall(L, 0, 0);
    QoLogSetDebugCapture(nullptr, nullptr);
    return status == 0 ? std::string() : error;
}

std::string LuaHost::Eval(const std::string& expression)
{
    lua_State* L = State();
    if (!L)
        return "no Lua host";
    const std::string source = "return tostring(" + expression + ")";
    if (luaL_loadbuffer(L, source.data(), source.size(), "=eval") == 0)
        lua_pcall(L, 0, 1, 0);
    return PopText(L);
}
