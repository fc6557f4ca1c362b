#pragma once
// The real Lua host for tests: CQoLua created and initialised while the
// fixture lives (scripts are found through whatever the test has mounted),
// released on destruction. Needs the memory tracker.

#include <string>

struct lua_State;

class LuaHost {
public:
    LuaHost();
    ~LuaHost();
    LuaHost(const LuaHost&) = delete;
    LuaHost& operator=(const LuaHost&) = delete;

    // Whether the host was created and Init answered true.
    bool Ready() const { return m_bReady; }
    lua_State* State() const;
    // The state's stack top once the host is set up: what every call made
    // through the host must leave behind.
    int BaseTop() const { return m_nBaseTop; }

    // Runs `source` as a chunk named `chunkName` through CQoLua::LuaCall: ""
    // when it ran, otherwise the last error text the host wrote to the debug
    // output (the compile error for a chunk that does not compile). Installs
    // the debug output seam while it runs.
    std::string Run(const std::string& source, const std::string& chunkName = "=test");
    // tostring(expression) evaluated in the host's state; the error text when
    // it fails.
    std::string Eval(const std::string& expression);

private:
    bool m_bReady = false;
    int m_nBaseTop = 0;
};
