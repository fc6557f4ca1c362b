// Who owns what the scripts hold: `new` objects are tracked under the binding
// and stay until deleted, collected forms leave the tracker when the collector
// runs, references into native objects are never collected, and an absent
// singleton is nil.
#include "GameScript/LuaExport/LuaExportAlloc.h"
#include "IQoHttp.h"
#include "LeakScope.h"
#include "LogCapture.h"
#include "LuaHost.h"
#include "QoUtil.h"
#include "ScriptEnvFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <tolua++.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

const char kBinding[] = "EnvShell/GameScript/LuaExport";

// The line of the generated binding that allocates in `function`.
int AllocationLine(const std::string& function)
{
    std::ifstream in(QO_LUA_EXPORT_GENERATED);
    std::string line;
    bool inside = false;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.find("static int " + function + "(lua_State") != std::string::npos)
            inside = true;
        else if (inside && line.find("Mtolua_new(") != std::string::npos)
            return number;
    }
    return -1;
}

class OwnershipTest : public ScriptEnvFixture {
protected:
    // The native object behind the script global `name`.
    void* Native(const char* name)
    {
        lua_State* L = State();
        lua_getglobal(L, name);
        void* object = lua_isuserdata(L, -1) ? *static_cast<void**>(lua_touserdata(L, -1)) : nullptr;
        lua_pop(L, 1);
        return object;
    }

    // Whether the collector will free `object` (tolua++'s registry of owned objects).
    bool Collected(void* object)
    {
        lua_State* L = State();
        lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc");
        lua_pushlightuserdata(L, object);
        lua_rawget(L, -2);
        const bool owned = !lua_isnil(L, -1);
        lua_pop(L, 2);
        return owned;
    }
};

TEST_F(OwnershipTest, NewObjectsAreTrackedUnderTheBindingUntilDeleted)
{
    LeakScope leaks;
    ASSERT_EQ("", Run("kept = CQoUtil.SALT_KEY_INFO:new()"));
    ASSERT_EQ(1u, leaks.LiveFrom(kBinding));
    const int line = AllocationLine("tolua_LuaExport_CQoUtil_SALT_KEY_INFO_new00");
    ASSERT_GT(line, 0);
    EXPECT_NE(std::string::npos,
        leaks.LiveBlocks().at(0).find("at line:" + std::to_string(line) + " in file " + kBinding + "."));
    EXPECT_FALSE(Collected(Native("kept")));

    // Losing the last reference does not free it.
    void* object = Native("kept");
    ASSERT_EQ("", Run("kept = nil collectgarbage('collect')"));
    EXPECT_EQ(1u, leaks.LiveFrom(kBinding));

    // Handed to the collector, it is freed through the tracker.
    lua_State* L = State();
    lua_getglobal(L, "tolua");
    lua_getfield(L, -1, "takeownership");
    tolua_pushusertype(L, object, "CQoUtil::SALT_KEY_INFO");
    ASSERT_EQ(0, lua_pcall(L, 1, 0, 0));
    lua_pop(L, 1);
    ASSERT_EQ("", Run("collectgarbage('collect')"));
    EXPECT_EQ(0u, leaks.LiveFrom(kBinding));
}

TEST_F(OwnershipTest, DeleteFreesANewObjectThroughTheTracker)
{
    LeakScope leaks;
    ASSERT_EQ("", Run("event = QoEvent:new() args = QoEvtArgs:new(3)"));
    EXPECT_EQ(2u, leaks.LiveFrom(kBinding));
    ASSERT_EQ("", Run("event:delete() args:delete()"));
    EXPECT_EQ(0u, leaks.LiveFrom(kBinding));
}

// new_local, a call of the class table and a structure returned by value.
TEST_F(OwnershipTest, CollectedObjectsLeaveTheTrackerWhenCollected)
{
    for (const char* made :
        { "CQoUtil.SALT_KEY_INFO:new_local()", "CQoUtil.SALT_KEY_INFO()", "QoPoint:new_local(1, 2)",
            "QoPoint(3, 4)", "QoEvtArgs(5)", "CQoUtil:GetSingleton():MakeSaltKey('a', 'b', 'c')" }) {
        SCOPED_TRACE(made);
        LeakScope leaks;
        ASSERT_EQ("", Run(std::string("held = ") + made));
        EXPECT_EQ(1u, leaks.LiveFrom(kBinding));
        EXPECT_TRUE(Collected(Native("held")));
        ASSERT_EQ("", Run("held = nil collectgarbage('collect')"));
        EXPECT_EQ(0u, leaks.LiveFrom(kBinding));
    }
}

TEST_F(OwnershipTest, ReferencesIntoNativeObjectsAreNeverCollected)
{
    LeakScope leaks;
    ASSERT_EQ("", Run("mem = CQoUtil:GetSingleton():GetCurrentMem()"));
    EXPECT_EQ(static_cast<void*>(CQoUtil::GetSingleton()->GetCurrentMem()), Native("mem"));
    EXPECT_FALSE(Collected(Native("mem")));
    EXPECT_EQ(0u, leaks.LiveFrom(kBinding));
    ASSERT_EQ("", Run("mem = nil collectgarbage('collect')"));
    ASSERT_EQ("", Run("CQoUtil:GetSingleton():GetCurrentMem().nWarningLev = 4"));
    EXPECT_EQ(4, CQoUtil::GetSingleton()->GetCurrentMem()->nWarningLev);
}

// The service, a request's response and its reader belong to native owners:
// the script's references are not collected, and the request (collected)
// takes its reader with it.
TEST_F(OwnershipTest, HttpReferencesAreNeverCollected)
{
    LeakScope leaks;
    ASSERT_EQ("",
        Run("http = IQoHttp:GetInstance()\n"
            "req = IQoHttp.Request()\n"
            "req:SetDownloadFile(TEST_DOC .. 'owned.bin')\n"
            "response, reader = req.objResponse, req.pBufferReader"));
    EXPECT_EQ(static_cast<void*>(IQoHttp::GetInstance()), Native("http"));
    for (const char* reference : { "http", "response", "reader" })
        EXPECT_FALSE(Collected(Native(reference))) << reference;
    EXPECT_TRUE(Collected(Native("req")));
    EXPECT_EQ(1u, leaks.LiveFrom(kBinding));
    EXPECT_EQ(1u, leaks.LiveUnder("QoHttp/"));
    ASSERT_EQ("", Run("response, reader, req = nil, nil, nil collectgarbage('collect')"));
    EXPECT_EQ(0u, leaks.LiveFrom(kBinding));
    EXPECT_EQ(0u, leaks.LiveUnder("QoHttp/"));
    EXPECT_NE(nullptr, IQoHttp::GetInstance());
}

// Without the managers each GetSingleton writes the singleton assertion and
// the script gets nil.
TEST(OwnershipWithoutManagers, GetSingletonOfAnAbsentSingletonIsNil)
{
    LuaHost host;
    ASSERT_TRUE(host.Ready());
    for (const char* owner :
        { "CQoUtil", "CVariableSystem", "CReflectSystem", "CRelayEvent", "CEnvRoot", "CEngineDelegate" }) {
        SCOPED_TRACE(owner);
        LogCapture log;
        EXPECT_EQ("nil", host.Eval(std::string(owner) + ":GetSingleton()"));
        ASSERT_EQ(1u, log.Lines().size());
        EXPECT_EQ(0u, log.Lines()[0].find("*ASSERT(s_singleton) in "));
        EXPECT_NE(std::string::npos, log.Lines()[0].find(" line of include/TSingleton*"));
    }
}

struct Refusing {
    explicit Refusing(int refuse)
    {
        if (refuse)
            throw std::runtime_error("refused");
    }
};

int AllocatedLine = 0;

// Creates a Refusing as the binding does, handing the script a light pointer.
int MakeRefusing(lua_State* tolua_S)
{
    const int refuse = static_cast<int>(lua_tointeger(tolua_S, 1));
    AllocatedLine = __LINE__ + 1;
    Refusing* made = Mtolua_new((Refusing)(refuse));
    lua_pushlightuserdata(tolua_S, made);
    return 1;
}

// A constructor that throws takes its block with it, and the script gets the
// memory error instead of an object.
TEST(OwnershipAllocator, AThrowingConstructorFreesItsBlockAndRaises)
{
    lua_State* L = luaL_newstate();
    LeakScope leaks;
    lua_pushcfunction(L, &MakeRefusing);
    lua_pushinteger(L, 1);
    ASSERT_NE(0, lua_pcall(L, 1, 1, 0));
    EXPECT_STREQ("not enough memory", lua_tostring(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(0u, leaks.LiveFrom(kBinding));

    lua_pushcfunction(L, &MakeRefusing);
    lua_pushinteger(L, 0);
    ASSERT_EQ(0, lua_pcall(L, 1, 1, 0));
    Refusing* made = static_cast<Refusing*>(lua_touserdata(L, -1));
    ASSERT_NE(nullptr, made);
    ASSERT_EQ(1u, leaks.LiveFrom(kBinding));
    EXPECT_NE(std::string::npos,
        leaks.LiveBlocks().at(0).find(
            "at line:" + std::to_string(AllocatedLine) + " in file " + kBinding + "."));
    Mtolua_delete(made);
    EXPECT_EQ(0u, leaks.LiveFrom(kBinding));
    lua_close(L);
}

} // namespace
