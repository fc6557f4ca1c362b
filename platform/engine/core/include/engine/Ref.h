#pragma once
// The engine's reference-counted object. An object starts with one reference,
// owned by its creator; retain adds one, release drops one and destroys the
// object at zero; autorelease hands one reference to the autorelease pool,
// which releases it when the director drains the pool after its main loop.
// Containers (a parent's children, the director's scene, the caches) retain
// what they hold. Game thread only, except where a class says otherwise.

#include <cstddef>

namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    // Destroys the object when the last reference goes. Each release gives up
    // a reference its caller holds: the count must never be released below
    // zero (the object is already gone then).
    void release();
    // Puts the object in the autorelease pool (one release at the next drain)
    // and answers it.
    Ref* autorelease();
    unsigned getReferenceCount() const { return m_references; }

    // Objects alive in the process (made and not yet destroyed), from any thread.
    static size_t getLiveCount();

    // Called by every object's destruction with its address, before the memory
    // goes: the script engine installs one so scripts forget the object. Null
    // removes it.
    using DestroyHook = void (*)(Ref* object);
    static void setDestroyHook(DestroyHook hook);

protected:
    Ref();
    // Ref is the first base of every engine class, so an object's address as
    // a Ref is its address as any of its types (the script binding's tables
    // key objects by address).
    virtual ~Ref();

private:
    unsigned m_references = 1;
};

} // namespace engine
