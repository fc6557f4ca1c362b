#pragma once
// The shell's script entries whose results differ from the native signatures
// (Variables.pkg, Reflect.pkg, Relay.pkg): free functions the binding calls
// with the object first. They bear the entries' script names, told apart by
// the receiver's type: tolua++ names a null receiver's error after the
// function it calls. The objects are the native singletons; handlers are
// copied, never taken over. Game thread only, like the managers.

#include "GameMisc/RelayEvent.h"
#include "GameSystem/ReflectSystem.h"
#include "GameSystem/VariableSystem.h"
#include "StringT.h"
#include "TEvent.h"

#include <cstdint>
#include <string>

// The variable reads with a text the script passes in: true and the value in
// `text`, or false with `text` as it came (the binding hands it back either
// way). The binding's own text is a std::string, the store's a StringT.
using QoVariableRead = bool (CVariableSystem::*)(int, StringT&) const;

template <QoVariableRead Read> bool QoReadVariable(const CVariableSystem* self, int32_t id, std::string& text)
{
    StringT value;
    if (!(self->*Read)(id, value))
        return false;
    text = value;
    return true;
}

inline bool GetSysVariable(const CVariableSystem* self, int32_t id, std::string& text)
{
    return QoReadVariable<&CVariableSystem::GetSysVariable>(self, id, text);
}

inline bool GetSysVarDelay(const CVariableSystem* self, int32_t id, std::string& text)
{
    return QoReadVariable<&CVariableSystem::GetSysVarDelay>(self, id, text);
}

inline bool GetUsrVariable(const CVariableSystem* self, int32_t id, std::string& text)
{
    return QoReadVariable<&CVariableSystem::GetUsrVariable>(self, id, text);
}

inline bool GetUsrVarDelay(const CVariableSystem* self, int32_t id, std::string& text)
{
    return QoReadVariable<&CVariableSystem::GetUsrVarDelay>(self, id, text);
}

// Scripts get no result from a reflect registration.
inline void RegisterEvent(CReflectSystem* self, int32_t id, const QoEvtFunc& handler)
{
    self->RegisterEvent(id, handler);
}

// The handler's answer as a bool; false without a handler for the type.
inline bool FireEvent(CReflectSystem* self, QoEvtArgs& args)
{
    return self->FireEvent(args) != 0;
}

// Registers a copy of the script's handler; the script keeps its own object.
inline bool RegisterEvent(CRelayEvent* self, int32_t id, const QoEvtFunc& handler)
{
    return self->RegisterEvent(id, handler) != 0;
}
