#include "engine/Scheduler.h"

#include <algorithm>

namespace engine {

int Scheduler::schedule(Callback callback)
{
    if (!callback)
        return 0;
    const int id = m_nextId++;
    m_entries.push_back(Entry { id, std::move(callback), true });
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

void Scheduler::unscheduleAll()
{
    for (Entry& entry : m_entries)
        entry.active = false;
    removeInactive();
}

void Scheduler::update(float dt)
{
    ++m_ticks;
    ++m_updateDepth;
    // Entries scheduled by a callback wait for the next tick. Each callback runs
    // from a copy: scheduling may move the vector, and a callback that
    // unschedules itself must stay alive until it returns.
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count && i < m_entries.size(); ++i) {
        if (!m_entries[i].active)
            continue;
        Callback callback = m_entries[i].callback;
        callback(dt);
    }
    --m_updateDepth;
    removeInactive();
}

size_t Scheduler::getScheduledCount() const
{
    return static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& entry) { return entry.active; }));
}

void Scheduler::removeInactive()
{
    if (m_updateDepth > 0)
        return;
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [](const Entry& entry) { return !entry.active; }),
        m_entries.end());
}

} // namespace engine
