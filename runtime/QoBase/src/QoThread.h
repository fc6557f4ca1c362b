#pragma once
// The worker thread behind IQoThread.

#include "IQoThread.h"
#include "QoLock.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

class CQoThread : public IQoThread {
public:
    enum : uint8_t { STATE_CLOSED = 0, STATE_WORKING = 1, STATE_SUSPENDED = 2 };

    CQoThread();
    virtual ~CQoThread();

    // Stores the interval and listener and starts the worker, then calls the
    // listener's create event on this thread.
    bool Init(IQoThreadListener* pListener, bool bSuspend, unsigned nWorkInterval);
    // Closed state, both conditions signalled, join, then the destroy event.
    void Close();

    void Resume() override;
    void Suspend() override;
    void Work() override;
    bool IsSuspend() override;

private:
    static void* RunThread(void* pThread);
    static void Clean(void* pThread);

    std::atomic<uint8_t> m_state;
    unsigned m_nWorkInterval;
    CQoLock m_lock; // guards m_state changes and both conditions
    pthread_t m_thread;
    bool m_bStarted;
    pthread_cond_t m_resumeCond;
    pthread_cond_t m_workCond;
    IQoThreadListener* m_pListener;
};
