/*
 * Checks how native engine objects behave for scripts that reach them through the tolua++ binding:
 * who holds the references, and what a script sees when the native side lets go first. Scripts run
 * as text in the default engine's state, the main loop is stepped by hand to tick updates and
 * drain autoreleased objects, and the count of live objects shows whether one was leaked. Derived
 * fixtures add a fixed memory block for address reuse, a class bound from outside the engine, a
 * script reload and image files. What they register has to be in place before the state is made.
 */
#include "EngineLogRecorder.h"
#include "LogCapture.h"
#include "PngWriter.h"
#include "TempDir.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/LuaEngine.h"
#include "engine/Sprite.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <tolua++.h>

namespace {

using engine::Director;
using engine::LuaEngine;
using engine::Ref;
using engine::ScriptEngineManager;

// Each test runs real scripts in the default engine with a running scene, and
// ends with every engine object it made destroyed and no stack guard of the
// binding's helpers tripped.
class LuaObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the engine and the scene exist, so that teardown can expect the same number
        // once both are gone.
        m_liveAtStart = Ref::getLiveCount();
        Open();
        Director::getInstance()->runWithScene(engine::Scene::create());
    }
    void TearDown() override
    {
        // The state and the director can both hold references to engine objects, so both have to
        // go before the count is compared.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        Director::destroyInstance();
        EXPECT_EQ(Ref::getLiveCount(), m_liveAtStart);
        EXPECT_FALSE(m_log.Contains("*ASSERT(")) << ::testing::PrintToString(m_log.Lines());
    }

    // Makes the default engine the active one.
    void Open()
    {
        m_engine = LuaEngine::defaultEngine();
        ASSERT_NE(m_engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(m_engine);
        L = m_engine->getLuaState();
    }
    void Run(const std::string& source)
    {
        // luaL_dostring keeps the values a chunk returns on the stack, so a source given to Run()
        // must not return one.
        ASSERT_EQ(luaL_dostring(L, source.c_str()), 0) << lua_tostring(L, -1);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // tostring(expression) in the state, or "error: " and the error. The chunk
    // is named "script" (see At).
    std::string Eval(const std::string& expression)
    {
        // Without tostring, a nil or boolean result would make lua_tostring return null, which
        // std::string can't be built from.
        const std::string chunk = "return tostring(" + expression + ")";
        // The leading = makes Lua use the rest of the chunk name as it stands, so that error
        // positions read "script:1:".
        const bool failed
            = luaL_loadbuffer(L, chunk.data(), chunk.size(), "=script") != 0 || lua_pcall(L, 0, 1, 0) != 0;
        const std::string text = (failed ? "error: " : "") + std::string(lua_tostring(L, -1));
        lua_pop(L, 1);
        return text;
    }
    // The error the statements raise, as pcall gives it to scripts; "no error"
    // when they raise none.
    std::string ErrorOf(const std::string& statements)
    {
        // On failure pcall gives false and the message, and select(2, ...) picks the message. On
        // success there is no second value and the `or` supplies the text. The statements must not
        // return a value of their own, which would be taken for an error.
        return Eval("select(2, pcall(function() " + statements + " end)) or 'no error'");
    }
    // The native object the script global `name` holds (null for a destroyed one).
    void* Native(const char* name)
    {
        lua_getglobal(L, name);
        void* object = tolua_tousertype(L, -1, nullptr);
        lua_pop(L, 1);
        return object;
    }
    // An error raised in ErrorOf's statements, as Lua places it.
    static std::string At(const std::string& message) { return "script:1: " + message; }
    engine::Scene* Running() { return Director::getInstance()->getRunningScene(); }

    LogCapture m_log;
    size_t m_liveAtStart = 0;
    LuaEngine* m_engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaObjectTest, SceneTreeBuiltByAScriptRunsAndIsFreedWhenReplaced)
{
    // The running scene is already in this count. The swap takes away that one and adds a scene, 6
    // children and 5 grandchildren: -1 + 12 = 11.
    const size_t before = Ref::getLiveCount();
    Run("director = engine.Director:getInstance()\n"
        "scene = engine.Scene:create()\n"
        "for i = 1, 5 do\n"
        "  local child = engine.Node:create()\n"
        "  scene:addChild(child, i)\n"
        "  child:addChild(engine.Node:create())\n"
        "end\n"
        "scene:addChild(engine.Node:create())\n"
        "director:replaceScene(scene)\n");
    // create() leaves its objects to the autorelease pool. The drain that ends the loop takes that
    // reference, and the tree then lives by the references of the director and the parents.
    Director::getInstance()->mainLoop();
    // The old scene went; the new one holds 6 children and 5 grandchildren.
    EXPECT_EQ(Ref::getLiveCount(), before + 11);
    ASSERT_EQ(Running(), Native("scene"));
    EXPECT_EQ(Running()->getChildren().size(), 6u);
    EXPECT_EQ(Running()->getVisitCount(), 1u);

    // A native object must come back as the same userdata each time, so that scripts can compare
    // it.
    EXPECT_EQ(Eval("rawequal(director:getRunningScene(), scene)"), "true");
    EXPECT_EQ(Eval("scene:getChildByTag(3):getTag()"), "3");
    EXPECT_EQ(Eval("rawequal(scene:getChildByTag(3):getParent(), scene)"), "true");
    // The last child was added without a tag and is found under -1.
    EXPECT_EQ(Eval("scene:getChildByTag(-1):getTag()"), "-1");
    EXPECT_EQ(Eval("scene:getChildByTag(9)"), "nil");
    // The one reference is the native side's. A userdata that isn't owned holds none, so it
    // doesn't keep its object alive.
    EXPECT_EQ(Eval("scene:getReferenceCount()"), "1");

    Run("director:replaceScene(engine.Scene:create())");
    Director::getInstance()->mainLoop();
    EXPECT_EQ(Ref::getLiveCount(), before);
    EXPECT_EQ(ErrorOf("scene:getTag()"), At("invalid 'self' in function 'getTag'"));
    // The first collection runs the finalizers and the second frees the userdata, so a collector
    // that still touched the destroyed scene would do it here.
    Run("scene = nil; collectgarbage(); collectgarbage()");
}

TEST_F(LuaObjectTest, ArgumentsAreChecked)
{
    Run("node = engine.Node:create()");
    // With a colon call argument #1 is self, so the first argument written in the parentheses is
    // #2. Called with a dot and no arguments, even self is missing, which is reported as '[no
    // object]'.
    EXPECT_EQ(ErrorOf("node:addChild(5)"),
        At("error in function 'addChild'.\n     argument #2 is 'number'; 'engine::Node' expected.\n"));
    EXPECT_EQ(ErrorOf("engine.Node.create()"),
        At("error in function 'create'.\n     argument #1 is '[no object]'; 'engine::Node' expected.\n"));
    EXPECT_EQ(ErrorOf("node:scheduleScriptUpdate(5)"),
        At("error in function 'scheduleScriptUpdate'.\n     argument #2 is 'number'; 'function' "
           "expected.\n"));
    EXPECT_EQ(ErrorOf("engine.Node.unscheduleScriptUpdate(engine.Director:getInstance(), 1)"),
        At("error in function 'unscheduleScriptUpdate'.\n     argument #1 is 'engine::Director'; "
           "'engine::Node' "
           "expected.\n"));
}

// The script holds `held`, a node destroyed natively; each call on it fails.
TEST_F(LuaObjectTest, DestroyedNodeGivesInvalidSelfToTheScriptStillHoldingIt)
{
    // Each call is tried after each way of losing the node, with a newly made `held` every time.
    const struct {
        const char* call;
        const char* error;
    } calls[] = {
        { "held:addChild(engine.Node:create())", "invalid 'self' in function 'addChild'" },
        { "held:addChild(engine.Node:create(), 4)", "invalid 'self' in function 'addChild'" },
        { "held:getTag()", "invalid 'self' in function 'getTag'" },
        { "held:removeFromParent()", "invalid 'self' in function 'removeFromParent'" },
        { "held:retain()", "invalid 'self' in function 'retain'" },
        { "held:delete()", "invalid 'self' in function 'delete'" },
        { "held:scheduleScriptUpdate(function() end)", "invalid 'self' in function 'scheduleScriptUpdate'" },
        { "held:unscheduleScriptUpdate(1)", "invalid 'self' in function 'unscheduleScriptUpdate'" },
    };
    const struct {
        const char* name;
        const char* make;
        const char* destroy; // after a main loop
    } ends[] = {
        { "autoreleased without a parent and drained", "held = engine.Node:create()", "" },
        { "removed from its parent",
            "held = engine.Node:create(); engine.Director:getInstance():getRunningScene():addChild(held)",
            "held:removeFromParent()" },
    };
    for (const auto& end : ends) {
        for (const auto& call : calls) {
            SCOPED_TRACE(std::string(end.name) + ": " + call.call);
            const size_t before = Ref::getLiveCount();
            Run(end.make);
            // In the first case this loop's drain destroys the node. In the second the parent's
            // reference carries it through the loop, and the removal that follows destroys it.
            Director::getInstance()->mainLoop();
            Run(end.destroy);
            EXPECT_EQ(Ref::getLiveCount(), before);
            // The userdata outlives the object: its pointer is null from here on, while its type
            // can still be asked.
            EXPECT_EQ(Native("held"), nullptr);
            EXPECT_EQ(ErrorOf(call.call), At(call.error));
            EXPECT_EQ(Eval("tolua.type(held)"), "engine::Node");
            // Passed on, it reaches native code as a null node, which is ignored.
            EXPECT_EQ(ErrorOf("engine.Node:create():addChild(held)"), "no error");
            // Drains the parentless node that the check above made, which brings the count back.
            Director::getInstance()->mainLoop();
            EXPECT_EQ(Ref::getLiveCount(), before);
        }
    }
    Run("held = nil; collectgarbage(); collectgarbage()");
}

// One block for the objects below: the next one made takes the address of the
// last one destroyed, whatever the allocator (or a sanitizer's quarantine)
// would do.
alignas(std::max_align_t) unsigned char g_block[512];
bool g_blockTaken = false;

// Throws when the block is taken or too small, so a test can't go on with an object at some other
// address.
void* TakeBlock(size_t size)
{
    if (g_blockTaken || size > sizeof(g_block))
        throw std::bad_alloc();
    g_blockTaken = true;
    return g_block;
}

class BlockNode final : public engine::Node {
public:
    static void* operator new(size_t size) { return TakeBlock(size); }
    static void operator delete(void*) { g_blockTaken = false; }
};

// Shares the block with BlockNode, so that an object of another type can be made where a node was.
// The block becomes free in operator delete, which runs after the destructor.
class BlockScene final : public engine::Scene {
public:
    static void* operator new(size_t size) { return TakeBlock(size); }
    static void operator delete(void*) { g_blockTaken = false; }
};

class LuaAddressTest : public LuaObjectTest {
protected:
    // The script gets `held`, a node in the running scene (the only reference).
    void HoldNode()
    {
        engine::Node* node = new BlockNode();
        Running()->addChild(node, 7);
        // addChild() has taken a reference of its own; giving up the one from `new` leaves the
        // node to its parent.
        node->release();
        Run("held = engine.Director:getInstance():getRunningScene():getChildByTag(7)");
        ASSERT_EQ(Native("held"), static_cast<void*>(g_block));
    }
    // A new running scene at the address `held` had; the script gets it as
    // `fresh`.
    void ReplaceAtTheSameAddress()
    {
        // The old object must be destroyed by now, or the allocation below would throw.
        ASSERT_FALSE(g_blockTaken);
        engine::Scene* scene = new BlockScene();
        ASSERT_EQ(static_cast<void*>(scene), static_cast<void*>(g_block));
        Director::getInstance()->replaceScene(scene);
        scene->release();
        Run("fresh = engine.Director:getInstance():getRunningScene()");
    }
};

TEST_F(LuaAddressTest, NewObjectAtADestroyedOnesAddressIsAFreshObjectOfItsOwnType)
{
    HoldNode();
    Running()->getChildByTag(7)->removeFromParent();
    ReplaceAtTheSameAddress();

    // If the binding still had the destroyed node's userdata filed under this address, the scene
    // would come to the script as that userdata, with the wrong type.
    EXPECT_EQ(Eval("rawequal(fresh, held)"), "false");
    EXPECT_EQ(Eval("tolua.type(fresh)"), "engine::Scene");
    EXPECT_EQ(Eval("tolua.type(held)"), "engine::Node");
    EXPECT_EQ(Eval("fresh:getTag()"), "-1");
    EXPECT_EQ(ErrorOf("held:getTag()"), At("invalid 'self' in function 'getTag'"));
    Run("held = nil; fresh = nil; collectgarbage(); collectgarbage()");
    EXPECT_EQ(Running()->getReferenceCount(), 1u);
}

TEST_F(LuaAddressTest, ObjectTheScriptOwnedLeavesNoOwnershipForTheNextAtItsAddress)
{
    HoldNode();
    // Owned by the script, then released by it: tolua++ still lists it as owned.
    Run("held:retain(); tolua.takeownership(held); held:removeFromParent()\n"
        "count = held:getReferenceCount(); held:release()");
    // retain() made it 2 and the removal from the parent took 1, so the script's own release() is
    // what destroys the node.
    EXPECT_EQ(Eval("count"), "1");
    EXPECT_FALSE(g_blockTaken);
    ReplaceAtTheSameAddress();

    // Collecting the new scene's userdata must not release it in the name of
    // the old owner.
    EXPECT_EQ(Eval("rawequal(fresh, held)"), "false");
    Run("held = nil; fresh = nil; collectgarbage(); collectgarbage()");
    ASSERT_EQ(static_cast<void*>(Running()), static_cast<void*>(g_block));
    EXPECT_EQ(Running()->getReferenceCount(), 1u);
    // For contrast, an ownership that is real: retain() makes the count 2, and collecting the
    // userdata gives that one reference back.
    Run("fresh = engine.Director:getInstance():getRunningScene(); fresh:retain(); "
        "tolua.takeownership(fresh)");
    EXPECT_EQ(Running()->getReferenceCount(), 2u);
    Run("fresh = nil; collectgarbage(); collectgarbage()");
    EXPECT_EQ(Running()->getReferenceCount(), 1u);
}

TEST_F(LuaObjectTest, OwnedNodeIsReleasedWhenCollectedAndDeleteReleases)
{
    const size_t before = Ref::getLiveCount();
    // How a script comes to own a node: retain() adds the reference, and takeownership marks the
    // userdata so that its collection releases it. After the drain this reference is the last one.
    Run("owned = engine.Node:create(); owned:retain(); tolua.takeownership(owned)");
    Director::getInstance()->mainLoop();
    EXPECT_EQ(Ref::getLiveCount(), before + 1);
    EXPECT_EQ(Eval("owned:getReferenceCount()"), "1");
    Run("owned = nil; collectgarbage(); collectgarbage()");
    EXPECT_EQ(Ref::getLiveCount(), before);

    // delete() gives up one reference and doesn't destroy outright. create() and retain() make 2,
    // delete() leaves the pool's 1, and the drain takes that.
    Run("node = engine.Node:create(); node:retain(); node:delete()");
    EXPECT_EQ(Eval("node:getReferenceCount()"), "1");
    Director::getInstance()->mainLoop();
    EXPECT_EQ(Ref::getLiveCount(), before);
    EXPECT_EQ(ErrorOf("node:getTag()"), At("invalid 'self' in function 'getTag'"));

    // Deleting an owned node ends the ownership: the collection that follows
    // leaves the parent's reference alone.
    Run("child = engine.Node:create()\n"
        "engine.Director:getInstance():getRunningScene():addChild(child, 3)\n"
        "child:retain(); tolua.takeownership(child)");
    Director::getInstance()->mainLoop();
    engine::Node* child = Running()->getChildByTag(3);
    ASSERT_NE(child, nullptr);
    // One reference is the parent's and one the script's; the pool's went with the drain.
    EXPECT_EQ(child->getReferenceCount(), 2u);
    Run("child:delete(); child = nil; collectgarbage(); collectgarbage()");
    EXPECT_EQ(Running()->getChildByTag(3), child);
    EXPECT_EQ(child->getReferenceCount(), 1u);
}

// A binding above the engine: its class derives from Node without a collector
// of its own, and its maker hands the script the only reference, as a
// generated new_local would.
int g_boundDestroyed = 0;

class BoundNode final : public engine::Node {
public:
    ~BoundNode() override { ++g_boundDestroyed; }
};

// `new` gives the object its first reference, which no native code keeps. tolua_register_gc puts
// the userdata on top of the stack in charge of it.
int MakeBoundNode(lua_State* L)
{
    tolua_pushusertype(L, new BoundNode(), "BoundNode");
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

int OpenBoundNodes(lua_State* L)
{
    tolua_usertype(L, "BoundNode");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // Naming engine::Node as the base gives a BoundNode the Node methods, such as the addChild()
    // that the test calls on it.
    tolua_cclass(L, "BoundNode", "BoundNode", "engine::Node", nullptr);
    tolua_beginmodule(L, "BoundNode");
    tolua_function(L, "make", MakeBoundNode);
    // Each tolua_beginmodule leaves a table on the stack that its tolua_endmodule pops, so the
    // calls must pair up.
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 0;
}

class LuaBoundClassTest : public LuaObjectTest {
protected:
    void SetUp() override
    {
        // Openers run when a state is made. This one must therefore be registered, and an engine
        // that is still kept released, before the base set-up asks for the default engine.
        engine::AddScriptOpener(OpenBoundNodes);
        ScriptEngineManager::getInstance()->removeScriptEngine();
        LuaObjectTest::SetUp();
    }
    void TearDown() override
    {
        LuaObjectTest::TearDown();
        engine::RemoveScriptOpener(OpenBoundNodes);
    }
};

TEST_F(LuaBoundClassTest, HigherBindingsRefClassWithoutCollectorIsReleasedWhenCollected)
{
    g_boundDestroyed = 0;
    const size_t before = Ref::getLiveCount();
    Run("bound = BoundNode.make(); bound:addChild(engine.Node:create())");
    Director::getInstance()->mainLoop();
    // The bound node and its child. Collecting `bound` takes the bound node's last reference, and
    // the child goes along with its parent.
    EXPECT_EQ(Ref::getLiveCount(), before + 2);
    Run("bound = nil; collectgarbage(); collectgarbage()");
    EXPECT_EQ(g_boundDestroyed, 1);
    EXPECT_EQ(Ref::getLiveCount(), before);
}

// A script update for `node` (in the running scene unless it is `alone`),
// its function held weakly so the test sees when the engine lets go of it.
std::string ScheduleUpdate(bool alone = false)
{
    // The function is stored straight into the weak table and passed on from there, so no script
    // variable holds it once the chunk has run.
    return std::string("node = engine.Node:create()\n")
        + (alone ? "" : "engine.Director:getInstance():getRunningScene():addChild(node)\n")
        + "ticks = {}\n"
          "weak = setmetatable({}, { __mode = 'v' })\n"
          "weak.update = function(dt) ticks[#ticks + 1] = dt end\n"
          "id = node:scheduleScriptUpdate(weak.update)\n";
}

TEST_F(LuaObjectTest, ScriptUpdateRunsEveryTickWithTheDeltaTime)
{
    // 0.25 has an exact binary form, so the deltas can be compared as text.
    Director::getInstance()->setAnimationInterval(0.25);
    Run(ScheduleUpdate());
    // A coroutine's function is kept beyond the coroutine.
    Run("coroutine.wrap(function()\n"
        "  node:scheduleScriptUpdate(function(dt) ticks[#ticks + 1] = -dt end)\n"
        "end)()\n"
        "collectgarbage(); collectgarbage()");
    EXPECT_EQ(Eval("type(id)"), "number");
    auto* node = static_cast<engine::Node*>(Native("node"));
    EXPECT_EQ(Director::getInstance()->getScheduler()->getScheduledCount(node), 2u);
    Director::getInstance()->mainLoop();
    Director::getInstance()->mainLoop();
    // Within a tick the updates run in the order they were scheduled; the one from the coroutine
    // notes the negative delta.
    EXPECT_EQ(Eval("table.concat(ticks, ' ')"), "0.25 -0.25 0.25 -0.25");

    // Pausing keeps the schedules and skips their ticks. Two loops made 4 entries, the paused one
    // adds none, and the one after resume() adds 2.
    node->pause();
    Director::getInstance()->mainLoop();
    EXPECT_EQ(Eval("#ticks"), "4");
    node->resume();
    Director::getInstance()->mainLoop();
    EXPECT_EQ(Eval("#ticks"), "6");
}

TEST_F(LuaObjectTest, ScriptUpdateGivesItsFunctionBackWhenTheScheduleGoes)
{
    const struct {
        const char* name;
        bool alone;
        const char* end; // after one tick
    } ends[] = {
        { "unscheduled", false,
            "assert(node:unscheduleScriptUpdate(id)); assert(not node:unscheduleScriptUpdate(id))" },
        { "removed from its parent", false, "node:removeFromParent()" },
        // Destroyed by the drain that ends the first main loop.
        { "destroyed", true, "" },
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        Run(ScheduleUpdate(end.alone));
        // Fetched before the loop, because the script global gives null once the node is
        // destroyed. In the "destroyed" case the pointer dangles after that and may be passed on
        // as a value but not dereferenced.
        auto* node = static_cast<engine::Node*>(Native("node"));
        Director::getInstance()->mainLoop();
        // The node without a parent gets its tick as well, since the drain comes after it in the
        // loop.
        EXPECT_EQ(Eval("#ticks"), "1");
        Run(end.end);
        EXPECT_EQ(Director::getInstance()->getScheduler()->getScheduledCount(node), 0u);
        Director::getInstance()->mainLoop();
        Run("collectgarbage(); collectgarbage()");
        EXPECT_EQ(Eval("#ticks"), "1");
        // An entry leaves a weak table when its value is collected, so nil shows that nothing
        // holds the function any more, the engine included.
        EXPECT_EQ(Eval("weak.update"), "nil");
    }

    // The director's end takes the schedules with it.
    Run(ScheduleUpdate());
    // The Lua state stays open here, so the function has to be let go because its schedule ends
    // and not because the state closes.
    Director::destroyInstance();
    Run("collectgarbage(); collectgarbage()");
    EXPECT_EQ(Eval("weak.update"), "nil");
    EXPECT_EQ(ErrorOf("node:getTag()"), At("invalid 'self' in function 'getTag'"));
}

TEST_F(LuaObjectTest, OnlyTheNodesOwnScriptUpdatesAreUnscheduled)
{
    Run(ScheduleUpdate());
    Run("other = engine.Node:create()\n"
        "engine.Director:getInstance():getRunningScene():addChild(other)\n"
        "otherId = other:scheduleScriptUpdate(function() end)");
    auto* node = static_cast<engine::Node*>(Native("node"));
    // A schedule from native code on the same node, whose id is passed to the script to show that
    // scripts can't remove it.
    const int native = node->schedule([](float) {});
    lua_pushinteger(L, native);
    lua_setglobal(L, "native");
    EXPECT_EQ(Eval("other:unscheduleScriptUpdate(id)"), "false");
    EXPECT_EQ(Eval("node:unscheduleScriptUpdate(otherId)"), "false");
    EXPECT_EQ(Eval("node:unscheduleScriptUpdate(native)"), "false");
    // The script's update and the native one are both still there after the three refusals.
    EXPECT_EQ(Director::getInstance()->getScheduler()->getScheduledCount(node), 2u);
    Director::getInstance()->mainLoop();
    EXPECT_EQ(Eval("#ticks"), "1");
}

// Kept outside Lua, because a script variable would be lost with the state during a reload.
int g_scriptTicks = 0;

int CountTick(lua_State*)
{
    ++g_scriptTicks;
    return 0;
}

// A script update on a node that stays in the running scene while the scripts
// reload.
class LuaReloadTest : public LuaObjectTest {
protected:
    void ScheduleCountingUpdate()
    {
        g_scriptTicks = 0;
        lua_register(L, "countTick", CountTick);
        Run("node = engine.Node:create()\n"
            "engine.Director:getInstance():getRunningScene():addChild(node, 5)\n"
            "node:scheduleScriptUpdate(function() countTick() end)");
        m_node = Running()->getChildByTag(5);
        ASSERT_NE(m_node, nullptr);
    }
    size_t Scheduled() const { return Director::getInstance()->getScheduler()->getScheduledCount(m_node); }

    // The running scene holds this node and outlives the script engine, so the pointer stays valid
    // across a reload.
    engine::Node* m_node = nullptr;
};

TEST_F(LuaReloadTest, ReloadLeavesTheNodeWithoutItsScriptUpdate)
{
    ScheduleCountingUpdate();
    Director::getInstance()->mainLoop();
    EXPECT_EQ(g_scriptTicks, 1);
    EXPECT_EQ(Scheduled(), 1u);

    // The update's function lives in the state that closes here. Its schedule must end too, or the
    // next tick would call into a closed state.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    EXPECT_EQ(Scheduled(), 0u);
    EXPECT_EQ(Running()->getChildByTag(5), m_node);
    Open();
    Director::getInstance()->mainLoop();
    EXPECT_EQ(g_scriptTicks, 1);
    // The new scripts see the node as a new object.
    EXPECT_EQ(Eval("engine.Director:getInstance():getRunningScene():getChildByTag(5):getTag()"), "5");
}

TEST_F(LuaReloadTest, ReloadDuringATickStopsTheScriptUpdateOfTheSameTick)
{
    // Scheduled first, so it runs first in the tick.
    Director::getInstance()->getScheduler()->schedule(
        [](float) { ScriptEngineManager::getInstance()->removeScriptEngine(); });
    ScheduleCountingUpdate();
    Director::getInstance()->mainLoop();
    // The update was due in this very tick when the engine went, and must be skipped even though
    // the tick had already begun.
    EXPECT_EQ(g_scriptTicks, 0);
    EXPECT_EQ(Scheduled(), 0u);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
    // The native callback is still scheduled and would release the engine opened next in the
    // following loop.
    Director::getInstance()->getScheduler()->unscheduleAll();
    Open();
    Director::getInstance()->mainLoop();
    EXPECT_EQ(g_scriptTicks, 0);
}

TEST_F(LuaReloadTest, ScriptUpdateAskedForWhileTheStateClosesIsRefused)
{
    ScheduleCountingUpdate();
    Run("closing = newproxy(true)\n"
        "getmetatable(closing).__gc = function()\n"
        "  node:scheduleScriptUpdate(function() countTick() end)\n"
        "  countTick()\n"
        "end");
    // Closing the state finalizes `closing`, which asks for an update whose function is about to
    // vanish with the state.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    // The finalizer ran and asked; nothing was scheduled.
    EXPECT_EQ(g_scriptTicks, 1);
    EXPECT_EQ(Scheduled(), 0u);
    Director::getInstance()->mainLoop();
    EXPECT_EQ(g_scriptTicks, 1);
    Open();
}

// Files for the engine's reads come from a temporary folder.
class FolderFiles final : public engine::FileUtilsDelegate {
public:
    explicit FolderFiles(const TempDir& folder)
        : m_folder(folder)
    {
    }
    const char* fullPathForFilename(const char* path) override { return path; }
    // An empty file counts as missing, here as in getFileData().
    bool isFileExist(const char* path) override { return !ReadFileText(m_folder / path).empty(); }
    unsigned char* getFileData(const char* path, const char*, unsigned long* size) override
    {
        const std::string bytes = ReadFileText(m_folder / path);
        if (bytes.empty())
            return nullptr;
        // Allocated with new[] and handed over to the caller; no pointer to it is kept here.
        auto* block = new unsigned char[bytes.size()];
        std::memcpy(block, bytes.data(), bytes.size());
        *size = bytes.size();
        return block;
    }

private:
    const TempDir& m_folder;
};

// Answers a sprite of the texture `source` for the file `claimed`.
class ClaimingCreator final : public engine::SpriteCreateDelegate {
public:
    engine::Sprite* createSprite(const char* file) override
    {
        // Null means that the file isn't claimed, and the sprite is then made from the file in the
        // usual way.
        if (std::string(file) != "claimed.png")
            return nullptr;
        return engine::Sprite::createWithTexture(
            Director::getInstance()->getTextureCache()->addImage("wide.png"));
    }
};

bool WritePng(const std::string& path, int width, int height)
{
    // Four bytes a pixel. The cast comes first so that the whole product is computed in size_t.
    const std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0x80);
    std::vector<unsigned char> png;
    std::string error;
    if (!qotool::WriteRgbaPng(
            static_cast<uint32_t>(width), static_cast<uint32_t>(height), pixels.data(), png, error))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

class LuaSpriteTest : public LuaObjectTest {
protected:
    void SetUp() override
    {
        // The delegate is in place before the base set-up makes the engine, and is cleared after
        // the base teardown, when the script state and the scene are gone.
        engine::FileUtils::getInstance()->setDelegate(&m_files);
        LuaObjectTest::SetUp();
    }
    void TearDown() override
    {
        // The creator is a local of the test body and is already destroyed at this point, so the
        // pointer to it is dropped before the rest of the teardown runs.
        engine::Sprite::setCreateDelegate(nullptr);
        LuaObjectTest::TearDown();
        engine::FileUtils::getInstance()->setDelegate(nullptr);
    }

    // Declared before m_files, which keeps a reference to it: members are made in this order and
    // destroyed in reverse.
    TempDir m_folder;
    FolderFiles m_files { m_folder };
};

TEST_F(LuaSpriteTest, CreateAnswersNilForAMissingFileAndTheImagesRectForAPng)
{
    // Two different sides, so that a swapped width and height would show.
    ASSERT_TRUE(WritePng(m_folder / "hero.png", 12, 5));
    EngineLogRecorder log;
    EXPECT_EQ(Eval("engine.Sprite:create('missing.png')"), "nil");
    ASSERT_FALSE(log.Calls().empty());
    // The script just gets nil, so the reason must be in the engine log, whose last entry has to
    // name the file.
    EXPECT_NE(log.Calls().back().text.find("missing.png"), std::string::npos) << log.Calls().back().text;

    Run("sprite = engine.Sprite:create('hero.png')\n"
        "rect = sprite:getTextureRect()\n"
        "engine.Director:getInstance():getRunningScene():addChild(sprite)");
    EXPECT_EQ(Eval("tolua.type(sprite)"), "engine::Sprite");
    EXPECT_EQ(
        Eval("rect.origin.x .. ' ' .. rect.origin.y .. ' ' .. rect.size.width .. ' ' .. rect.size.height"),
        "0 0 12 5");
    // The rectangle is the script's own copy.
    Run("rect.size.width = 1");
    EXPECT_EQ(Eval("sprite:getTextureRect().size.width"), "12");
    Run("rect = nil; collectgarbage(); collectgarbage()");
}

TEST_F(LuaSpriteTest, CreateGoesThroughTheGamesCreateDelegate)
{
    ASSERT_TRUE(WritePng(m_folder / "wide.png", 30, 2));
    ClaimingCreator creator;
    engine::Sprite::setCreateDelegate(&creator);
    // No claimed.png was written. The width of 30 is that of wide.png, which shows that the sprite
    // came from the delegate.
    EXPECT_EQ(Eval("engine.Sprite:create('claimed.png'):getTextureRect().size.width"), "30");
    EXPECT_EQ(Eval("engine.Sprite:create('wide.png'):getTextureRect().size.height"), "2");
}

} // namespace
