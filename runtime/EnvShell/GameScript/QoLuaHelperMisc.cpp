#include "GameScript/QoLuaHelperMisc.h"

#include "KFDBSystem.h"

extern "C" {
#include <lua.h>
}

void QoLuaHelperMisc::Setup(lua_State* L)
{
    lua_register(L, "KFDBGetRecordAmt", KFDBGetRecordAmt);
    lua_register(L, "KFDBGetRecordByIdx", KFDBGetRecordByIdx);
    lua_register(L, "KFDBGetRecord", KFDBGetRecord);
}
