#pragma once
// A first-in first-out queue that hands records from background threads to the
// game thread: any thread pushes, the game thread takes the oldest record once
// per delivery, and the owner can discard every record or those matching a
// test while keeping the rest in order.
//
// Ownership: the queue owns its entries until they are taken or discarded. An
// entry that owns memory frees it in its destructor (for example a unique_ptr
// with a deleter that releases through the tracked allocator); a raw owning
// pointer would leak when discarded.
//
// Threads: Push from any thread; TryTake, DiscardAll and DiscardIf from the
// game thread by convention (each is safe from any thread).
//
// Lock order: the queue's lock is innermost. Under it run only the moves of
// entries and the predicate of DiscardIf; entries that leave the queue are
// destroyed after it is released (only moved-from entries end under it, and
// they must own nothing, as a moved-from unique_ptr owns nothing). A caller may
// therefore hold its own locks around any call: the network discards one
// socket's records under its socket-table lock, which its thread may also hold
// while it pushes; the discarded entries are then destroyed under the caller's
// lock, not the queue's. The predicate must take no lock and must not call
// back into the queue.

#include "QoLock.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

template <class T> class TQoHandoffQueue {
public:
    TQoHandoffQueue() = default;
    TQoHandoffQueue(const TQoHandoffQueue&) = delete;
    TQoHandoffQueue& operator=(const TQoHandoffQueue&) = delete;

    // Appends `entry` behind every entry pushed before it.
    void Push(T entry)
    {
        CQoLockGuard hold(m_lock);
        m_entries.push_back(std::move(entry));
    }

    // Moves the oldest entry into `out` and answers true; answers false and
    // leaves `out` alone when the queue is empty. Never waits for a push.
    bool TryTake(T& out)
    {
        std::optional<T> taken;
        {
            CQoLockGuard hold(m_lock);
            if (m_entries.empty())
                return false;
            taken.emplace(std::move(m_entries.front()));
            m_entries.pop_front();
        }
        // Assigned outside the lock: whatever `out` held is destroyed here.
        out = std::move(*taken);
        return true;
    }

    // Discards every entry; answers how many there were.
    size_t DiscardAll()
    {
        std::deque<T> discarded;
        {
            CQoLockGuard hold(m_lock);
            discarded.swap(m_entries);
        }
        return discarded.size();
    }

    // Discards the entries for which pred(const T&) is true, keeping the order
    // of the others; answers how many were discarded.
    template <class Pred> size_t DiscardIf(Pred pred)
    {
        std::deque<T> discarded;
        {
            CQoLockGuard hold(m_lock);
            std::deque<T> kept;
            for (T& entry : m_entries) {
                if (pred(static_cast<const T&>(entry)))
                    discarded.push_back(std::move(entry));
                else
                    kept.push_back(std::move(entry));
            }
            m_entries.swap(kept);
        }
        return discarded.size();
    }

    // The number of entries at the moment of the call.
    size_t Size() const
    {
        CQoLockGuard hold(m_lock);
        return m_entries.size();
    }

private:
    mutable CQoLock m_lock; // guards m_entries
    std::deque<T> m_entries;
};
