#pragma once
// A worker thread that calls its listener's process callback over and over,
// waiting a fixed interval between passes. Created running or suspended;
// suspended, resumed, nudged (Work) and closed with a join.

class IQoThread;

// Implemented by the owner of a thread; not owned by the thread.
class IQoThreadListener {
public:
    // Once, on the creating thread, after the worker was started.
    virtual void OnThreadCreateEvent(IQoThread* thread) = 0;
    // Once per pass, on the worker, without any lock held.
    virtual void OnThreadProcessEvent(IQoThread* thread) = 0;
    // Once, on the closing thread, after the worker ended.
    virtual void OnThreadDestroyEvent(IQoThread* thread) = 0;

protected:
    ~IQoThreadListener() = default;
};

class IQoThread {
public:
    // Suspended -> working; otherwise nothing.
    virtual void Resume() = 0;
    // Working -> suspended; the pass in progress finishes first.
    virtual void Suspend() = 0;
    // Working now (a suspended thread resumes), and a worker waiting out its
    // interval starts its next pass. A closed thread stays closed.
    virtual void Work() = 0;
    virtual bool IsSuspend() = 0;

    // Allocates (tracked), constructs and starts a thread; null on failure.
    static IQoThread* CreateThread(IQoThreadListener* pListener, bool bSuspend, unsigned nWorkInterval);
    // Closes (at most one more pass, then the destroy event), destroys and frees.
    // Must not be called from the worker itself.
    static void DestroyThread(IQoThread* pThreadReal);

protected:
    ~IQoThread() = default;
};
