#pragma once
// The engine's Lua script engine: it owns the Lua state the scripts run in
// (standard libraries, the engine's binding and the registered openers open)
// and a registry of integer handlers that native objects hold in place of
// script functions. The script engine manager keeps the active engine. Game
// thread only.

struct lua_State;

namespace engine {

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
    // Closes the state.
    ~LuaEngine();
    LuaEngine(const LuaEngine&) = delete;
    LuaEngine& operator=(const LuaEngine&) = delete;

    lua_State* getLuaState() const { return m_state; }

    // Keeps the function at stack index `index` and answers its handler
    // (positive, never reused); 0 when the value is not a function.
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

private:
    explicit LuaEngine(lua_State* state);

    lua_State* m_state;
    int m_lastHandler = 0;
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
