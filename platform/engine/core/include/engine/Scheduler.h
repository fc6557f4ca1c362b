#pragma once
// Per-frame callbacks, run by the director's draw with the frame's delta time.

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Scheduler {
public:
    using Callback = std::function<void(float dt)>;
    // Calls `callback` on every tick from the next one on; answers an id (0 for
    // an empty callback, which is not scheduled).
    int schedule(Callback callback);
    // Safe from inside a callback, also for the running one; an unscheduled
    // callback does not run again, not even later in the same tick.
    void unschedule(int id);
    void unscheduleAll();

    // One tick: every scheduled callback with `dt` seconds.
    void update(float dt);
    uint64_t getTickCount() const { return m_ticks; }
    // Callbacks that will run on the next tick.
    size_t getScheduledCount() const;

private:
    struct Entry {
        int id;
        Callback callback;
        bool active;
    };
    void removeInactive();

    std::vector<Entry> m_entries;
    int m_nextId = 1;
    uint64_t m_ticks = 0;
    // Nesting of update(); entries are only erased outside it.
    int m_updateDepth = 0;
};

} // namespace engine
