// Without the memory tracker no object can be created: every form of
// creation raises the memory error instead of handing the collector a null
// object.
#include "GameScript/LuaExport/LuaExportBinding.h"
#include "IQoMemery.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

TEST(UntrackedBinding, CreationRaisesTheMemoryError)
{
    ASSERT_EQ(nullptr, IQoMemery::GetInstance());
    lua_State* L = luaL_newstate();
    tolua_LuaExport_open(L);
    for (const char* made : { "return QoPoint:new(1, 2)", "return QoPoint:new_local(1, 2)",
             "return QoPoint(1, 2)", "return CQoUtil.SALT_KEY_INFO()" }) {
        SCOPED_TRACE(made);
        ASSERT_EQ(0, luaL_loadstring(L, made));
        ASSERT_NE(0, lua_pcall(L, 0, 1, 0));
        EXPECT_STREQ("not enough memory", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}

} // namespace
