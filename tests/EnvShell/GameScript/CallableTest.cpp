// Script functions kept by native code as callables.
#include "GameScript/LuaExportCustomize.h"
#include "GameScript/QoLuaHelperAction.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "LuaHost.h"
#include "ObjectLuaFiles.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

namespace {

using CallablePtr = QoSharedPtr<Qo::Scene::Callable>;

// A Lua C function receives only the lua_State, so the callables pass through this file-level
// list. Ref pops what it takes, and TearDown clears the rest.
std::vector<CallablePtr> g_kept;

// Script side: wrap(f) keeps a callable for f in g_kept.
int Wrap(lua_State* L)
{
    // `L` is the calling thread, which is a coroutine's own state when script code wraps a
    // function inside one.
    g_kept.push_back(tolua_ref_function(L, 1, 0));
    return 0;
}

class CallableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_res.Mount("script.pak", ObjectLuaFiles()));
        StartHost();
    }
    // Members are destroyed only after TearDown, so callables still listed here are released while
    // the host exists. Releasing the last owner calls into Lua.
    void TearDown() override { g_kept.clear(); }

    // Also called in mid-test to replace a closed host. `L` must be taken again each time, since
    // the old pointer dies with its host, and the new state starts with its own empty `log`.
    void StartHost()
    {
        m_host = std::make_unique<LuaHost>();
        ASSERT_TRUE(m_host->Ready());
        L = m_host->State();
        lua_register(L, "wrap", Wrap);
        // Note('f:') gives a function that logs its tag and flag, so "f:false" marks an ordinary
        // call and "f:true" the release.
        ASSERT_EQ(
            m_host->Run(
                "log = {}\n"
                "function Note(tag) return function(flag) log[#log + 1] = tag .. tostring(flag) end end"),
            "");
    }
    // The callable for the value `expression` evaluates to.
    CallablePtr Ref(const std::string& expression)
    {
        EXPECT_EQ(m_host->Run("wrap(" + expression + ")"), "");
        EXPECT_FALSE(g_kept.empty());
        // The pointer is copied and then removed from the list, which leaves the caller as the
        // owner. A copy left in g_kept would delay the release the tests look for.
        CallablePtr callable = g_kept.back();
        g_kept.pop_back();
        return callable;
    }
    std::string Log() { return m_host->Eval("table.concat(log, ',')"); }
    std::string MapSize()
    {
        // Counts with pairs because `#` is not reliable for a table with gaps. The result comes
        // back as text, hence comparisons with "1" and "0".
        return m_host->Eval(
            "(function() local n = 0 for _ in pairs(debug.getregistry().tolua_refid_func_mapping) "
            "do n = n + 1 end return n end)()");
    }

    MountedRes m_res;
    std::unique_ptr<LuaHost> m_host;
    lua_State* L = nullptr;
};

TEST_F(CallableTest, CallsPassFalseAndTheLastOwnerReleasesWithTrueOnce)
{
    {
        CallablePtr first = Ref("Note('f:')");
        EXPECT_EQ(MapSize(), "1");
        first->Call();
        {
            // Shares ownership with `first`, so the end of this inner scope must add nothing to
            // the log. Only the outer scope's end drops the last owner.
            CallablePtr second = first;
            second->Call();
        }
        EXPECT_EQ(Log(), "f:false,f:false");
    }
    EXPECT_EQ(Log(), "f:false,f:false,f:true");
    EXPECT_EQ(MapSize(), "0");
    EXPECT_EQ(lua_gettop(L), m_host->BaseTop());
}

TEST_F(CallableTest, FunctionWrappedInACoroutineOutlivesIt)
{
    // The first resume wraps the function and yields, the second lets the coroutine finish, and
    // the collection then frees its thread. A callable that kept the coroutine's lua_State would
    // now hold a dangling pointer.
    ASSERT_EQ(m_host->Run("local co = coroutine.create(function() wrap(Note('co:')) coroutine.yield() end)\n"
                          "coroutine.resume(co)\n"
                          "coroutine.resume(co)\n"
                          "assert(coroutine.status(co) == 'dead')\n"
                          "co = nil\n"
                          "collectgarbage('collect')"),
        "");
    ASSERT_EQ(g_kept.size(), 1u);
    g_kept[0]->Call();
    g_kept.clear();
    EXPECT_EQ(Log(), "co:false,co:true");
    EXPECT_EQ(MapSize(), "0");
}

TEST_F(CallableTest, RaisingFunctionIsLoggedAndStaysUsable)
{
    // The counter gives each error its own text, so both log lines can be told apart. `callable`
    // is declared before `log` and therefore released after the capture has ended.
    CallablePtr callable = Ref("function(flag) calls = (calls or 0) + 1 error('call ' .. calls) end");
    LogCapture log;
    callable->Call();
    callable->Call();
    EXPECT_EQ(m_host->Eval("calls"), "2");
    EXPECT_TRUE(log.Contains("call 1"));
    EXPECT_TRUE(log.Contains("call 2"));
    EXPECT_EQ(lua_gettop(L), m_host->BaseTop());
}

TEST_F(CallableTest, NonFunctionGivesACallableThatDoesNothing)
{
    {
        // A number still yields a non-null pointer, so callers can call it without a check, but no
        // function is registered for it.
        CallablePtr callable = Ref("42");
        ASSERT_TRUE(callable);
        callable->Call();
        EXPECT_EQ(MapSize(), "0");
    }
    EXPECT_EQ(lua_gettop(L), m_host->BaseTop());

    const int base = m_host->BaseTop();
    lua_pushinteger(L, 1);
    lua_newtable(L);
    // `array` starts at 1, so the 0 expected below proves that the check wrote it.
    tolua_Error err = { 0, 1, nullptr };
    // The slots are the integer, the same integer by relative index, an index above the top, and
    // the registry pseudo-index. The error must repeat the index as it was passed.
    for (int index : { base + 1, -2, base + 3, LUA_REGISTRYINDEX }) {
        EXPECT_FALSE(tolua_is_function(L, index, &err));
        EXPECT_EQ(err.index, index);
        EXPECT_EQ(err.array, 0);
        EXPECT_STREQ(err.type, "[not function]");
    }
    lua_getglobal(L, "print");
    EXPECT_TRUE(tolua_is_function(L, -1, &err));
    // This is the slot that was refused while empty. It now holds print, the same value as -1.
    EXPECT_TRUE(tolua_is_function(L, base + 3, &err));
    lua_settop(L, base);
}

TEST_F(CallableTest, CallablesOfAClosedStateDoNothing)
{
    CallablePtr stale = Ref("Note('old:')");
    m_host.reset();
    stale->Call();

    StartHost();
    CallablePtr fresh = Ref("Note('new:')");
    // The new state is live, so this call would show up in the log if the old callable were
    // resolved against it.
    stale->Call();
    // Releasing the stale callable must neither log a "true" line nor remove the entry of `fresh`,
    // which is why one mapping is expected to remain.
    stale = CallablePtr();
    fresh->Call();
    EXPECT_EQ(Log(), "new:false");
    EXPECT_EQ(MapSize(), "1");
}

TEST_F(CallableTest, ScriptFactoryHandsOutCollectableReferences)
{
    ASSERT_EQ(m_host->Run(
                  "ref = tolua_LuaExport_QoHostHelperAction_MakeCallback00(QoHostHelperAction, Note('a:'))\n"
                  "other = QoHostHelperAction:MakeCallback(Note('b:'))\n"
                  "refType = tolua.type(ref)"),
        "");
    EXPECT_EQ(m_host->Eval("refType"), "Qo::Scene::CallableRef");
    EXPECT_EQ(MapSize(), "2");

    lua_getglobal(L, "ref");
    // The userdata holds a CallablePtr, and this is a borrowed pointer to it. It stays valid after
    // the pop because the global `ref` still keeps the object alive.
    auto* ref = static_cast<CallablePtr*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(ref, nullptr);
    (*ref)->Call();
    EXPECT_EQ(Log(), "a:false");

    // Collecting the userdata destroys its CallablePtr, the last owner, so the function gets its
    // "true" call. `other` is still referenced and keeps its mapping.
    ASSERT_EQ(m_host->Run("ref = nil; collectgarbage('collect')"), "");
    EXPECT_EQ(Log(), "a:false,a:true");
    EXPECT_EQ(MapSize(), "1");

    // pcall returns false and then the message, and select(2, ...) keeps the message. Here the
    // argument is wrong, in the next call the class.
    const std::string wrongArgs
        = m_host->Eval("select(2, pcall(QoHostHelperAction.MakeCallback, QoHostHelperAction, 5))");
    EXPECT_NE(wrongArgs.find("MakeCallback"), std::string::npos) << wrongArgs;
    const std::string wrongClass
        = m_host->Eval("select(2, pcall(QoHostHelperAction.MakeCallback, {}, print))");
    EXPECT_NE(wrongClass.find("MakeCallback"), std::string::npos) << wrongClass;
}

TEST_F(CallableTest, NativeMakeCallbackIsRefused)
{
    LogCapture log;
    int native = 0;
    const CallablePtr callable = QoLuaHelperAction::MakeCallback(&native);
    EXPECT_FALSE(callable);
    EXPECT_EQ(
        CountLinesLike(log, "*ASSERT(FALSE) in <N> line of EnvShell/GameScript/QoLuaHelperAction*"), 1u);
}

} // namespace
