#include "engine/Scheduler.h"

#include <algorithm>

namespace engine {

namespace {

// Keeps the nesting right when a callback throws out of a tick.
class DepthScope {
public:
    explicit DepthScope(int& depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~DepthScope() { --m_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& m_depth;
};

} // namespace

int Scheduler::schedule(Callback callback, const void* target)
{
    if (!callback)
        return 0;
    const int id = m_nextId++;
    m_entries.push_back(Entry { id, target, std::make_shared<Callback>(std::move(callback)), true });
    return id;
}

void Scheduler::unschedule(int id)
{
    for (Entry& entry : m_entries) {
        if (entry.id == id)
            entry.active = false;
    }
    removeInactive();
}

void Scheduler::unscheduleAllForTarget(const void* target)
{
    if (!target)
        return;
    for (Entry& entry : m_entries) {
        if (entry.target == target)
            entry.active = false;
    }
    resumeTarget(target);
    removeInactive();
}

void Scheduler::unscheduleAll()
{
    for (Entry& entry : m_entries)
        entry.active = false;
    m_pausedTargets.clear();
    removeInactive();
}

void Scheduler::pauseTarget(const void* target)
{
    if (target && !isTargetPaused(target))
        m_pausedTargets.push_back(target);
}

void Scheduler::resumeTarget(const void* target)
{
    m_pausedTargets.erase(
        std::remove(m_pausedTargets.begin(), m_pausedTargets.end(), target), m_pausedTargets.end());
}

bool Scheduler::isTargetPaused(const void* target) const
{
    return target
        && std::find(m_pausedTargets.begin(), m_pausedTargets.end(), target) != m_pausedTargets.end();
}

void Scheduler::update(float dt)
{
    ++m_ticks;
    {
        DepthScope depth(m_updateDepth);
        // Entries scheduled by a callback wait for the next tick. Entries are
        // not erased during a tick, so indices hold; each callback runs from a
        // shared reference, as scheduling may move the vector and a callback
        // that unschedules itself must stay alive until it returns.
        const size_t count = m_entries.size();
        for (size_t i = 0; i < count; ++i) {
            const Entry& entry = m_entries[i];
            if (!entry.active || isTargetPaused(entry.target))
                continue;
            const std::shared_ptr<Callback> callback = entry.callback;
            (*callback)(dt);
        }
    }
    removeInactive();
}

size_t Scheduler::getScheduledCount() const
{
    return static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& entry) { return entry.active; }));
}

size_t Scheduler::getScheduledCount(const void* target) const
{
    if (!target)
        return 0;
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
        [target](const Entry& entry) { return entry.active && entry.target == target; }));
}

void Scheduler::removeInactive()
{
    if (m_updateDepth > 0)
        return;
    // The callbacks are destroyed only once the entries are consistent again:
    // destroying one may run code that schedules or unschedules.
    std::vector<Entry> removed;
    auto keep = std::stable_partition(
        m_entries.begin(), m_entries.end(), [](const Entry& entry) { return entry.active; });
    removed.assign(std::make_move_iterator(keep), std::make_move_iterator(m_entries.end()));
    m_entries.erase(keep, m_entries.end());
}

} // namespace engine
