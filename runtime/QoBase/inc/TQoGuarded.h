#pragma once
// A value shared between threads, kept in one object with the lock that guards
// it. The value is reached only inside With(), under that lock; nothing hands
// out a reference that outlives the call.
//
// Ownership: the object owns the value; it is neither copied nor moved.
// Threads: any thread may call With(); callers on other threads wait until the
// one inside leaves. The lock is not recursive: `fn` must not call With() on
// the same object. Where `fn` takes another lock, that lock comes after this
// one in the owner's documented lock order.

#include "QoLock.h"

#include <utility>

template <class T> class TQoGuarded {
public:
    TQoGuarded()
        : m_value()
    {
    }
    explicit TQoGuarded(T initial)
        : m_value(std::move(initial))
    {
    }
    TQoGuarded(const TQoGuarded&) = delete;
    TQoGuarded& operator=(const TQoGuarded&) = delete;

    // Runs fn(value) under the lock and answers fn's result by value (a
    // reference fn returns is copied while the lock is still held).
    template <class Fn> auto With(Fn&& fn)
    {
        CQoLockGuard hold(m_lock);
        return std::forward<Fn>(fn)(m_value);
    }
    template <class Fn> auto With(Fn&& fn) const
    {
        CQoLockGuard hold(m_lock);
        return std::forward<Fn>(fn)(static_cast<const T&>(m_value));
    }

private:
    mutable CQoLock m_lock; // guards m_value
    T m_value;
};
