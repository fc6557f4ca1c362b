#pragma once
// Per-frame callbacks, run by the director's draw with the frame's delta time.

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Scheduler {
public:
    using Callback = std::function<void(float dt)>;
    // Calls `callback` on every tick from the next one on; answers an id.
    int schedule(Callback callback);
    void unschedule(int id);
    void unscheduleAll();

    // One tick: every scheduled callback with `dt` seconds.
    void update(float dt);
    uint64_t getTickCount() const { return m_ticks; }

private:
    struct Entry {
        int id;
        Callback callback;
    };
    std::vector<Entry> m_entries;
    int m_nextId = 1;
    uint64_t m_ticks = 0;
};

}  // namespace engine
