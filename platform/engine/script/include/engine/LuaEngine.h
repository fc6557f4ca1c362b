#pragma once
// The engine's Lua script engine: it owns the Lua state the scripts run in
// (standard libraries, the engine's binding with its script helpers and the
// registered openers open) and a registry of integer handlers that native
// objects hold in place of script functions. The script engine manager keeps
// the active engine. Game thread only.
//
// Scripts hold engine objects (engine::Ref) without owning them, unless they
// retain them; `delete` and the collection of an object a script took
// ownership of (tolua.takeownership) release it. While an engine is open,
// every object destroyed on the game thread leaves the binding's tables of
// every open engine's state: a script still holding it gets "invalid 'self'
// in function '<name>'" from the next call on it, and a new object at the same
// address reaches scripts as a fresh object of its own type.

#include <vector>

struct lua_State;

namespace engine {

class Node;
class ScriptSchedule;

// Pushes the script global `name` as scripts see it (through the metatable of
// the globals, if any), without letting a raising __index (a strict-globals
// module) escape into native code: a lookup that raises pushes nil.
void pushScriptGlobal(lua_State* L, const char* name);

// Opens a binding in a new state (a tolua++ opener); the result is ignored.
using ScriptOpener = int (*)(lua_State* L);
// The opener list: how a binding above the engine reaches every state the
// engine creates. Each state made after the call runs the registered openers
// after the engine's own binding, in the order they were added; states that
// exist already are left as they are. Adding an opener that is listed keeps
// its place; null is ignored.
void AddScriptOpener(ScriptOpener opener);
// Takes the opener off the list (the layer that added it goes); an opener that
// is not listed is ignored.
void RemoveScriptOpener(ScriptOpener opener);

class LuaEngine {
public:
    // The default engine, created with its state on first request; null when
    // no state can be created. Releasing it (through the manager) makes the
    // next request create a fresh one.
    static LuaEngine* defaultEngine();
    // The open engine whose state `L` is or belongs to (one of its coroutines);
    // null for a state no engine made.
    static LuaEngine* fromState(lua_State* L);
    // Unschedules every script update its scripts made (their nodes stay where
    // they are and call nothing more), then closes the state.
    ~LuaEngine();
    LuaEngine(const LuaEngine&) = delete;
    LuaEngine& operator=(const LuaEngine&) = delete;

    lua_State* getLuaState() const { return m_state; }

    // Keeps the function at stack index `index` and answers its handler: a
    // positive number unique in the process (an engine made after this one
    // closed never answers it, so a stale handler reaches no later script);
    // 0 when the value is not a function or the numbers are used up.
    int addHandler(int index);
    // Forgets the handler; unknown handlers are ignored.
    void removeHandler(int handler);
    // Pushes the handler's function, or nil for an unknown handler.
    void pushHandler(int handler);
    // Calls the handler's function with the `numArgs` values on top of the
    // stack, with the global "__G__TRACKBACK__" as message handler when it is
    // a function. Answers the result as an integer (a number truncated, a
    // boolean 0 or 1), 0 for any other result, an error or an unknown handler.
    // The arguments and everything the call left are popped.
    int executeFunctionByHandler(int handler, int numArgs);

    // A script update: `handler`'s function is called with the delta time on
    // every tick of the director's scheduler, scheduled with `node` as target
    // (Node::schedule), so pausing the node pauses it. The schedule owns the
    // handler: the handler is removed when the schedule goes (unscheduled, the
    // node's cleanup or destruction, the director's end). Answers the schedule
    // id; 0 for a null node, an unknown handler or while the engine closes
    // (the handler is removed then too).
    int scheduleHandler(Node* node, int handler);
    // Unschedules the script update `id` this engine made for `node`; false
    // (nothing happens) for any other id.
    bool unscheduleHandler(Node* node, int id);

private:
    friend class ScriptSchedule;

    explicit LuaEngine(lua_State* state);
    void forgetSchedule(const ScriptSchedule* schedule);

    lua_State* m_state;
    bool m_closing = false;
    // The script updates still scheduled; each takes itself off when it goes.
    std::vector<ScriptSchedule*> m_schedules;
};

class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();

    // Makes `engine` the active engine and takes ownership of it; an earlier
    // different engine is released first.
    void setScriptEngine(LuaEngine* engine);
    LuaEngine* getScriptEngine() const { return m_engine; }
    // Releases the active engine, which closes its state.
    void removeScriptEngine();

private:
    ScriptEngineManager() = default;

    LuaEngine* m_engine = nullptr;
};

} // namespace engine
