#pragma once
// Plain global functions for the scripts that the generated binding cannot
// express (byte-safe arguments and results, tables built by hand).

struct lua_State;

class QoLuaHelperMisc {
public:
    // Registers the globals: "KFDBGetRecordAmt", "KFDBGetRecordByIdx",
    // "KFDBGetRecord" of the configuration database.
    static void Setup(lua_State* L);
};
