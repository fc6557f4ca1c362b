#pragma once
// The one autorelease pool: objects autoreleased since the last drain, each
// released once by the next drain. The director drains it after every main
// loop (paused or not) and when it is destroyed. Game thread only.

#include <cstddef>
#include <vector>

namespace engine {

class Ref;

class AutoreleasePool {
public:
    static AutoreleasePool* getInstance();

    // One release of `object` at the next drain (twice when added twice).
    void addObject(Ref* object);
    // Releases what was added before the call; objects autoreleased while it
    // runs (by a destructor) wait for the next drain.
    void clear();
    bool contains(const Ref* object) const;
    size_t getObjectCount() const { return m_objects.size(); }

private:
    AutoreleasePool() = default;

    std::vector<Ref*> m_objects;
};

} // namespace engine
