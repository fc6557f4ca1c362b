#pragma once
// What `delete` and garbage collection do to an object of the engine's
// binding: the generated binding's Mtolua_delete (defined for it by the build)
// comes here. A reference-counted object gives up the script's reference
// (engine objects are never deleted from outside), and the script no longer
// owns it, so a later collection does not release it again; anything else
// (a rectangle returned by value) is deleted.

#include "ObjectTables.h"
#include "engine/Ref.h"

#include <type_traits>

// Without the binding's argument checks a destroyed object would reach native
// code as a null self.
#ifdef TOLUA_RELEASE
#error "the engine binding keeps its argument checks: TOLUA_RELEASE must not be defined"
#endif

namespace engine {

template <class T> void DeleteFromScript(lua_State* L, T* object)
{
    if constexpr (std::is_base_of_v<Ref, T>) {
        if (!object)
            return;
        DisownScriptObject(L, object);
        object->release();
    } else {
        delete object;
    }
}

} // namespace engine
