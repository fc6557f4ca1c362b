#pragma once
// Script helpers around callables: the function map and the script factory
// that wraps a script function into a callable. Game thread only.

#include "GameScript/LuaExportCustomize.h"

struct lua_State;

class QoLuaHelperAction {
public:
    // Creates a fresh function map and registers the factory: the class table
    // "QoHostHelperAction" with "MakeCallback", the same function as the global
    // "tolua_LuaExport_QoHostHelperAction_MakeCallback00" (class table, script
    // function) -> "Qo::Scene::CallableRef", a shared pointer to the callable
    // that the garbage collector releases.
    static void Setup(lua_State* L);

    // Native code cannot make callbacks this way: assertion line, empty pointer.
    static QoSharedPtr<Qo::Scene::Callable> MakeCallback(void* pNative);
};
