#pragma once
// The framework's mutex: not recursive, with a count of how often it is held
// through this object. Always taken through CQoLockGuard.

#include <cstdint>
#include <pthread.h>

class CQoLock {
public:
    CQoLock();
    // Releases the mutex once for every hold still counted, then destroys it.
    ~CQoLock();
    CQoLock(const CQoLock&) = delete;
    CQoLock& operator=(const CQoLock&) = delete;

    // Acquires the mutex, then counts the hold.
    void Lock();
    // Uncounts the hold, then releases the mutex.
    void Unlock();
    int32_t GetHoldCount() const { return m_nHold; }
    pthread_mutex_t* GetMutex() { return &m_mutex; }

private:
    volatile int32_t m_nHold; // holds counted through this object; changed only with m_mutex held
    pthread_mutex_t m_mutex; // what it guards is said where each CQoLock is declared
};

// Holds a CQoLock for its scope; unlocks on every way out, exceptions included.
class CQoLockGuard {
public:
    explicit CQoLockGuard(CQoLock& lock)
        : m_lock(lock)
    {
        m_lock.Lock();
    }
    ~CQoLockGuard() { m_lock.Unlock(); }
    CQoLockGuard(const CQoLockGuard&) = delete;
    CQoLockGuard& operator=(const CQoLockGuard&) = delete;

private:
    CQoLock& m_lock;
};
