#pragma once
// Callables: script functions wrapped into native objects that native code
// keeps and calls later. A wrapped function lives in the host state's function
// map (registry field "tolua_refid_func_mapping", keyed by the callable's
// address) until the last shared pointer to its callable goes; it is then
// called once with true and released. Every call passes false. Game thread only.

#include "QoSharedPtr.h"

#include <cstdint>

struct lua_State;
struct tolua_Error;

namespace Qo {
namespace Scene {

class Callable {
public:
    virtual ~Callable() = default;
    virtual void Call() = 0;
};

class CallableLua : public Callable {
public:
    CallableLua() = default;
    // Sends the release notification (true) and drops the map entry.
    ~CallableLua() override;
    CallableLua(const CallableLua&) = delete;
    CallableLua& operator=(const CallableLua&) = delete;

    // Calls the wrapped function with false through CQoLua::LuaCall; nothing
    // when unbound, detached or when the map holds no function for it.
    void Call() override;

    // Stores the function at `nIndex` of L (the host state or one of its
    // coroutines) in the host state's map and binds to the host state. Not a
    // function, no host, or a state outside the host's: stays unbound.
    void Bind(lua_State* L, int nIndex);

    // Every callable bound so far stops reaching its state: called before the
    // host's state closes, since a later state may come at the same address.
    static void DetachAll();

private:
    lua_State* LiveState() const;
    // Pushes map[this] (nil when missing) on `L`.
    void PushFunction(lua_State* L) const;

    lua_State* m_pLuaState = nullptr;
    uint32_t m_uGeneration = 0;
};

} // namespace Scene
} // namespace Qo

// Creates an empty function map in L's registry, replacing any earlier one:
// callables bound to the earlier map find nothing from then on.
void QoNewFunctionMap(lua_State* L);

// Wraps the function at `lo` of L into a callable (unbound when the value is
// not a function). `def` is ignored. Empty when nothing can be allocated.
QoSharedPtr<Qo::Scene::Callable> tolua_ref_function(lua_State* L, int lo, int def);

// True when `lo` lies within L's stack and holds a function; otherwise fills
// `err` for the binding library's argument message and answers false.
bool tolua_is_function(lua_State* L, int lo, tolua_Error* err);
