#include "GameScript/QoLuaHelperAction.h"

#include "QoCheck.h"

#include <tolua++.h>

namespace {

using CallableRef = QoSharedPtr<Qo::Scene::Callable>;

const char kHelperType[] = "QoHostHelperAction";
const char kCallableRefType[] = "Qo::Scene::CallableRef";

// The last reference collected: the shared pointer goes, and with the last
// owner the script function gets its release notification.
int CollectCallableRef(lua_State* L)
{
    QoDelete(static_cast<CallableRef*>(tolua_tousertype(L, 1, nullptr)));
    return 0;
}

// The C++ temporaries are gone before Lua may raise (longjmp).
void PushCallableRef(lua_State* L, int nFunction)
{
    CallableRef* pRef = QO_NEW(CallableRef, tolua_ref_function(L, nFunction, 0));
    if (!pRef) {
        lua_pushnil(L);
        return;
    }
    tolua_pushusertype(L, pRef, kCallableRefType);
    tolua_register_gc(L, lua_gettop(L));
}

int MakeCallbackFromScript(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kHelperType, 0, &err) || !tolua_is_function(L, 2, &err)
        || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'MakeCallback'.", &err);
        return 0;
    }
    PushCallableRef(L, 2);
    return 1;
}

} // namespace

void QoLuaHelperAction::Setup(lua_State* L)
{
    QoNewFunctionMap(L);
    tolua_open(L);
    tolua_usertype(L, kHelperType);
    tolua_usertype(L, kCallableRefType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, kHelperType, kHelperType, "", nullptr);
    tolua_beginmodule(L, kHelperType);
    tolua_function(L, "MakeCallback", MakeCallbackFromScript);
    tolua_endmodule(L);
    tolua_module(L, "Qo", 0);
    tolua_beginmodule(L, "Qo");
    tolua_module(L, "Scene", 0);
    tolua_beginmodule(L, "Scene");
    tolua_cclass(L, "CallableRef", kCallableRefType, "", CollectCallableRef);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_function(L, "tolua_LuaExport_QoHostHelperAction_MakeCallback00", MakeCallbackFromScript);
    tolua_endmodule(L);
}

QoSharedPtr<Qo::Scene::Callable> QoLuaHelperAction::MakeCallback(void*)
{
    constexpr bool FALSE = false;
    QO_ASSERT(FALSE);
    return QoSharedPtr<Qo::Scene::Callable>();
}
