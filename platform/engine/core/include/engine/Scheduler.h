#pragma once
// Per-frame callbacks, run by the director's main loop with the frame's delta
// time. A callback may belong to a target (a node, or any object that names
// itself by address): a target's callbacks pause, resume and go together.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Scheduler {
public:
    using Callback = std::function<void(float dt)>;
    // Calls `callback` on every tick from the next one on; answers an id (0 for
    // an empty callback, which is not scheduled). `target` may be null; a
    // callback of a paused target starts paused.
    int schedule(Callback callback, const void* target = nullptr);
    // Safe from inside a callback, also for the running one; an unscheduled
    // callback does not run again, not even later in the same tick. Its
    // callback object is destroyed once no tick is running it.
    void unschedule(int id);
    // Every callback of `target` (a null target names no callback), and its
    // pause: a target that goes away calls this, and another object may later
    // be made at its address.
    void unscheduleAllForTarget(const void* target);
    // Every callback, and every pause.
    void unscheduleAll();

    // A paused target's callbacks are skipped until it is resumed (null is no
    // target: ignored).
    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;

    // One tick: every scheduled, unpaused callback with `dt` seconds.
    void update(float dt);
    uint64_t getTickCount() const { return m_ticks; }
    // Callbacks still scheduled (paused ones included).
    size_t getScheduledCount() const;
    size_t getScheduledCount(const void* target) const;

private:
    struct Entry {
        int id;
        const void* target;
        // Shared with a tick that runs it, so unscheduling never destroys a
        // running callback.
        std::shared_ptr<Callback> callback;
        bool active;
    };
    void removeInactive();

    std::vector<Entry> m_entries;
    std::vector<const void*> m_pausedTargets;
    int m_nextId = 1;
    uint64_t m_ticks = 0;
    // Nesting of update(); entries are only erased outside it.
    int m_updateDepth = 0;
};

} // namespace engine
