/*
 * Checks the life of the Lua engine and the handlers through which native code calls script
 * functions. A script function is registered under an integer, which works until it is removed or
 * the engine is released, and the next engine doesn't give the number out again. Later tests
 * register openers, which run on each new state once the engine's own binding is there. After
 * releasing the engine a test must fetch both the engine and its state anew, because the old
 * pointers are dead.
 */
#include "engine/LuaEngine.h"

#include "engine/Director.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

using engine::LuaEngine;
using engine::ScriptEngineManager;

// Set from a __gc finalizer. Closing a state runs the finalizers of the userdata still alive in
// it, so true shows that the state really was closed.
bool g_stateClosed = false;

int NoteClosed(lua_State*)
{
    g_stateClosed = true;
    return 0;
}

// Each test starts from no active engine and leaves none behind.
class LuaEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As long as an engine is kept, defaultEngine() returns that same one, so it is released
        // first to begin with a new state.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        m_engine = LuaEngine::defaultEngine();
        ASSERT_NE(m_engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(m_engine);
        L = m_engine->getLuaState();
    }
    void TearDown() override
    {
        ScriptEngineManager::getInstance()->removeScriptEngine();
        engine::Director::destroyInstance();
    }

    void Run(const std::string& source)
    {
        // On failure the message is on top of the stack, where the assertion picks it up.
        ASSERT_EQ(luaL_dostring(L, source.c_str()), 0) << lua_tostring(L, -1);
    }
    // Evaluates the expression and registers its value as a handler. addHandler() reads the value
    // without popping it, so the pop here brings the stack back to where it was.
    int Handler(const std::string& expression)
    {
        EXPECT_EQ(luaL_loadstring(L, ("return " + expression).c_str()), 0);
        lua_call(L, 0, 1);
        const int handler = m_engine->addHandler(-1);
        lua_pop(L, 1);
        return handler;
    }

    LuaEngine* m_engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaEngineTest, DefaultEngineIsKeptUntilReleasedAndThenMadeAfresh)
{
    EXPECT_EQ(LuaEngine::defaultEngine(), m_engine);
    // Setting the engine that is already active must not release it.
    ScriptEngineManager::getInstance()->setScriptEngine(m_engine);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), m_engine);

    g_stateClosed = false;
    lua_pushcfunction(L, NoteClosed);
    lua_setglobal(L, "noteClosed");
    // newproxy(true) makes a userdata with a metatable of its own, which is how a script can
    // attach a __gc. The global keeps it alive until the state closes.
    Run("keep = newproxy(true); getmetatable(keep).__gc = noteClosed; marker = 1");
    ScriptEngineManager::getInstance()->removeScriptEngine();
    EXPECT_TRUE(g_stateClosed);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);

    m_engine = LuaEngine::defaultEngine();
    ASSERT_NE(m_engine, nullptr);
    ScriptEngineManager::getInstance()->setScriptEngine(m_engine);
    L = m_engine->getLuaState();
    lua_getglobal(L, "marker");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(LuaEngineTest, StateHasTheStandardLibrariesAndTheDirectorBinding)
{
    engine::Director* director = engine::Director::getInstance();
    // Two loops give the frame count 2 at the start of "2ab1"; "ab" comes from table.concat and
    // the 1 from math.floor(1.5).
    director->mainLoop();
    director->mainLoop();
    Run("local d = engine.Director:getInstance()\n"
        "frames = d:getTotalFrames()\n"
        "d:pause(); pausedAfterPause = d:isPaused()\n"
        "text = string.format('%d', frames) .. table.concat({'a', 'b'}) .. tostring(math.floor(1.5))\n");
    EXPECT_TRUE(director->isPaused());
    lua_getglobal(L, "pausedAfterPause");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_getglobal(L, "text");
    EXPECT_STREQ(lua_tostring(L, -1), "2ab1");
    lua_pop(L, 2);
    Run("engine.Director:getInstance():resume()");
    EXPECT_FALSE(director->isPaused());
}

TEST_F(LuaEngineTest, HandlerCallPassesArgumentsInOrderAndReadsTheResult)
{
    // With a = 1 and b = 2 the first body gives 1 * 10 + 2 = 12, where swapped arguments would
    // give 21. A number is cut to an integer, a boolean becomes 1 or 0, and a text or no result at
    // all counts as 0.
    const struct {
        const char* body;
        int expected;
    } cases[] = {
        { "return a * 10 + b", 12 },
        { "return 7.9", 7 },
        { "return true", 1 },
        { "return false", 0 },
        { "return 'text'", 0 },
        { "", 0 },
    };
    for (const auto& c : cases) {
        const int handler = Handler(std::string("function(a, b) ") + c.body + " end");
        ASSERT_GT(handler, 0);
        lua_pushinteger(L, 1);
        lua_pushinteger(L, 2);
        EXPECT_EQ(m_engine->executeFunctionByHandler(handler, 2), c.expected) << c.body;
        // The call takes its arguments off the stack and leaves no result on it.
        EXPECT_EQ(lua_gettop(L), 0) << c.body;
    }
}

TEST_F(LuaEngineTest, HandlersAreNeverReusedAndRemovedOnesCallNothing)
{
    lua_pushinteger(L, 5);
    // A value that isn't a function is refused with 0, so a usable handler is above 0.
    EXPECT_EQ(m_engine->addHandler(-1), 0);
    lua_pop(L, 1);

    const int first = Handler("function() called = (called or 0) + 1; return 3 end");
    m_engine->removeHandler(first);
    const int second = Handler("function() return 4 end");
    EXPECT_NE(first, second);

    // The argument of a call that runs nothing must still be popped, or such calls would fill the
    // stack.
    lua_pushstring(L, "dropped");
    EXPECT_EQ(m_engine->executeFunctionByHandler(first, 1), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(m_engine->executeFunctionByHandler(second, 0), 4);
    m_engine->pushHandler(first);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    lua_getglobal(L, "called");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(LuaEngineTest, HandlersAreUniqueAcrossAReleasedAndRecreatedEngine)
{
    const int old = Handler("function() return 1 end");
    ASSERT_GT(old, 0);
    ScriptEngineManager::getInstance()->removeScriptEngine();
    m_engine = LuaEngine::defaultEngine();
    ASSERT_NE(m_engine, nullptr);
    ScriptEngineManager::getInstance()->setScriptEngine(m_engine);
    L = m_engine->getLuaState();

    // A widget that outlived the reload calls its old handler: nothing runs.
    std::vector<int> handlers;
    for (int i = 0; i < 3; ++i)
        handlers.push_back(Handler("function() return 2 end"));
    // Greater, not just different: numbering goes on from one engine to the next. If it began
    // again, the old number would come to stand for one of these functions.
    for (const int handler : handlers)
        EXPECT_GT(handler, old);
    EXPECT_EQ(m_engine->executeFunctionByHandler(old, 0), 0);
    m_engine->pushHandler(old);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(m_engine->executeFunctionByHandler(handlers.back(), 0), 2);
}

TEST_F(LuaEngineTest, EngineIsFoundFromItsStateAndItsCoroutines)
{
    EXPECT_EQ(LuaEngine::fromState(L), m_engine);
    // A coroutine has a lua_State pointer of its own but shares the registry and globals of the
    // state that made it.
    lua_State* thread = lua_newthread(L);
    EXPECT_EQ(LuaEngine::fromState(thread), m_engine);
    lua_pop(L, 1);
    lua_State* other = luaL_newstate();
    EXPECT_EQ(LuaEngine::fromState(other), nullptr);
    lua_close(other);
}

TEST_F(LuaEngineTest, ErrorsGoToTheScriptTracebackWhenItIsAFunction)
{
    // Level 0 keeps Lua from putting a position in front of the message, so the text can be
    // compared exactly below.
    const int handler = Handler("function() error('handler failed', 0) end");
    EXPECT_EQ(m_engine->executeFunctionByHandler(handler, 0), 0);
    EXPECT_EQ(lua_gettop(L), 0);

    // What this function returns must not become the handler's result: the failed call still gives
    // 0.
    Run("function __G__TRACKBACK__(message) reported = message; return 'ignored' end");
    lua_pushinteger(L, 1);
    EXPECT_EQ(m_engine->executeFunctionByHandler(handler, 1), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    lua_getglobal(L, "reported");
    EXPECT_STREQ(lua_tostring(L, -1), "handler failed");
    lua_pop(L, 1);
}

// Each opener notes its name, and whether the engine's binding was open before it.
std::vector<std::string> g_opened;

int NoteOpener(lua_State* L, const char* name)
{
    lua_getglobal(L, "engine");
    g_opened.push_back(std::string(name) + (lua_istable(L, -1) ? "" : " before the engine"));
    lua_pop(L, 1);
    lua_pushboolean(L, 1);
    lua_setglobal(L, name);
    return 0;
}

int OpenFirst(lua_State* L)
{
    return NoteOpener(L, "first");
}

int OpenSecond(lua_State* L)
{
    return NoteOpener(L, "second");
}

class ScriptOpenerTest : public LuaEngineTest {
protected:
    // Registered openers outlive the engine, so without the removal they would run on the states
    // of later tests.
    void TearDown() override
    {
        engine::RemoveScriptOpener(OpenFirst);
        engine::RemoveScriptOpener(OpenSecond);
        LuaEngineTest::TearDown();
    }
    // Releases the active engine and makes the next state.
    void Renew()
    {
        ScriptEngineManager::getInstance()->removeScriptEngine();
        m_engine = LuaEngine::defaultEngine();
        ASSERT_NE(m_engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(m_engine);
        L = m_engine->getLuaState();
    }
    bool HasGlobal(const char* name)
    {
        lua_getglobal(L, name);
        const bool has = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return has;
    }
};

TEST_F(ScriptOpenerTest, RegisteredOpenersRunOnEveryNewStateInOrder)
{
    g_opened.clear();
    // An opener added twice keeps its first place and runs once, and a null one is ignored, so
    // these four calls lead to "second", then "first".
    engine::AddScriptOpener(OpenSecond);
    engine::AddScriptOpener(OpenFirst);
    engine::AddScriptOpener(OpenSecond);
    engine::AddScriptOpener(nullptr);
    // The state made before the registration is left alone.
    EXPECT_TRUE(g_opened.empty());
    EXPECT_FALSE(HasGlobal("second"));

    for (int state = 0; state < 2; ++state) {
        SCOPED_TRACE(state);
        g_opened.clear();
        Renew();
        EXPECT_EQ(g_opened, (std::vector<std::string> { "second", "first" }));
        EXPECT_TRUE(HasGlobal("first"));
        EXPECT_TRUE(HasGlobal("second"));
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(ScriptOpenerTest, RemovedOpenerNoLongerRuns)
{
    engine::AddScriptOpener(OpenFirst);
    engine::AddScriptOpener(OpenSecond);
    engine::RemoveScriptOpener(OpenFirst);
    // Removing an opener that is no longer registered must do no harm.
    engine::RemoveScriptOpener(OpenFirst);
    g_opened.clear();
    Renew();
    EXPECT_EQ(g_opened, std::vector<std::string> { "second" });
    EXPECT_FALSE(HasGlobal("first"));
}

} // namespace
