#pragma once
// Where the scripts' objects live: forced into the generated LuaExport binding
// ahead of tolua++.h, whose Mtolua_new and Mtolua_delete it defines. Every
// object the binding creates (`new`, `new_local`, a call of a class table, a
// structure returned by value) is allocated through the tracked allocator,
// recording "EnvShell/GameScript/LuaExport" and the generated line, so leak
// reports name the binding; `delete` and the garbage collector destroy it and
// release its block through the tracker.
//
// A creation that cannot complete (no tracker, the allocator fails, the
// constructor throws) frees what it took and raises the script error
// "not enough memory", as Lua does for its own allocations: the binding would
// otherwise hand a null object to the collector. Runs on the script's thread.

#include "IQoMemery.h"

#include <cstddef>
#include <cstdint>

extern "C" {
#include <lua.h>
}

// The source path the tracker records for the binding's objects.
inline constexpr const char kQoLuaExportPath[] = "EnvShell/GameScript/LuaExport";

// Placement tag of the binding's allocations: the generated line.
struct QoLuaExportPlace {
    uint32_t line;
};

// Non-throwing, so a failed allocation yields null and constructs nothing.
inline void* operator new(std::size_t size, QoLuaExportPlace place) noexcept
{
    return QoAllocBytesAt(static_cast<uint32_t>(size), kQoLuaExportPath, place.line);
}

// Called by the language when the constructor throws.
inline void operator delete(void* block, QoLuaExportPlace) noexcept
{
    QoFreeBytes(block);
}

// The created object; a null one (the creation failed) becomes the script
// error instead of reaching the binding.
template <class T> T* QoLuaExportCreated(lua_State* L, T* object)
{
    if (!object) {
        lua_pushliteral(L, "not enough memory");
        lua_error(L);
    }
    return object;
}

// EXP is "(Type)(arguments)"; tolua_S is the state of every generated function.
// The constructor's exception is caught inside, away from the Lua frames it
// must not cross.
#define Mtolua_new(EXP)                                                                                      \
    ::QoLuaExportCreated(tolua_S, [&]() noexcept -> decltype(new EXP) {                                      \
        try {                                                                                                \
            return new (QoLuaExportPlace { __LINE__ }) EXP;                                                  \
        } catch (...) {                                                                                      \
            return nullptr;                                                                                  \
        }                                                                                                    \
    }())

// Destroys an object of the binding (a base pointer finds its block when the
// class is polymorphic) and releases the block; null does nothing.
#define Mtolua_delete(EXP) ::QoDelete(EXP)
