#pragma once
// The field EvtType of the scripts' QoEvtArgs (EventArgs.pkg). The native
// record keeps its type protected, with a getter only, so tolua++ cannot reach
// it: these two functions take the place of the accessors it would generate
// (tolua++'s TOLUA_DISABLE_ switches), with the same checks and messages.
// Included only by the generated binding; on the script's thread.

#include "QoLuaNumber.h"
#include "TEvent.h"

#include <cstdint>
#include <tolua++.h>

// The record's type slot, reached through a class derived from the record:
// the one place a protected member may be named from outside.
class QoEvtArgsTypeSlot : public QoEvtArgs {
public:
    static int32_t& Of(QoEvtArgs& args) { return args.*(&QoEvtArgsTypeSlot::m_nEvtType); }
};

#define TOLUA_DISABLE_tolua_get_QoEvtArgs_EvtType
#define TOLUA_DISABLE_tolua_set_QoEvtArgs_EvtType

inline int tolua_get_QoEvtArgs_EvtType(lua_State* tolua_S)
{
    QoEvtArgs* self = static_cast<QoEvtArgs*>(tolua_tousertype(tolua_S, 1, nullptr));
    if (!self)
        tolua_error(tolua_S, "invalid 'self' in accessing variable 'EvtType'", nullptr);
    tolua_pushnumber(tolua_S, static_cast<lua_Number>(QoEvtArgsTypeSlot::Of(*self)));
    return 1;
}

inline int tolua_set_QoEvtArgs_EvtType(lua_State* tolua_S)
{
    QoEvtArgs* self = static_cast<QoEvtArgs*>(tolua_tousertype(tolua_S, 1, nullptr));
    tolua_Error tolua_err;
    if (!self)
        tolua_error(tolua_S, "invalid 'self' in accessing variable 'EvtType'", nullptr);
    if (!tolua_isnumber(tolua_S, 2, 0, &tolua_err))
        tolua_error(tolua_S, "#vinvalid type in variable assignment.", &tolua_err);
    QoEvtArgsTypeSlot::Of(*self) = QoLuaNumber<int32_t>(tolua_tonumber(tolua_S, 2, 0));
    return 0;
}
