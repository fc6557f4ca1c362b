#pragma once
// A thread listener that records its events and lets tests wait for them.

#include "IQoThread.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

class ThreadRecorder : public IQoThreadListener {
public:
    // Called on the worker after a pass was counted, outside the recorder's lock.
    std::function<void(IQoThread* thread, int pass)> onPass;

    void OnThreadCreateEvent(IQoThread* thread) override;
    void OnThreadProcessEvent(IQoThread* thread) override;
    void OnThreadDestroyEvent(IQoThread* thread) override;

    // Waits (generously) until `done` holds under the lock; false on timeout.
    bool WaitUntil(
        const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Whether no pass beyond the `passes`-th starts within `window`.
    bool NoPassBeyond(int passes, std::chrono::milliseconds window);

    int Processed();
    int Destroyed();

    std::mutex m_mutex; // guards every field below; m_changed waits on it
    std::condition_variable m_changed;
    int m_created = 0;
    int m_processed = 0;
    int m_destroyed = 0;
    bool m_processAfterDestroy = false;
    IQoThread* m_thread = nullptr;
    std::thread::id m_createdOn;
    std::thread::id m_destroyedOn;
    std::set<std::thread::id> m_processedOn;
};
