/*
 * Counts thread events under one mutex and wakes waiters through m_changed after each change.
 */
#include "ThreadRecorder.h"

void ThreadRecorder::OnThreadCreateEvent(IQoThread* thread)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    ++m_created;
    m_thread = thread;
    m_createdOn = std::this_thread::get_id();
    m_changed.notify_all();
}

void ThreadRecorder::OnThreadProcessEvent(IQoThread* thread)
{
    int pass;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        pass = ++m_processed;
        if (m_destroyed)
            m_processAfterDestroy = true;
        m_processedOn.insert(std::this_thread::get_id());
        m_changed.notify_all();
    }
    // Runs unlocked because onPass may block or call back into the recorder, whose mutex is not
    // recursive.
    if (onPass)
        onPass(thread, pass);
}

void ThreadRecorder::OnThreadDestroyEvent(IQoThread*)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    ++m_destroyed;
    m_destroyedOn = std::this_thread::get_id();
    m_changed.notify_all();
}

bool ThreadRecorder::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> hold(m_mutex);
    // The predicate runs with m_mutex held, so it reads the fields directly; calling Processed
    // there would lock twice.
    return m_changed.wait_for(hold, limit, done);
}

bool ThreadRecorder::NoPassBeyond(int passes, std::chrono::milliseconds window)
{
    std::unique_lock<std::mutex> hold(m_mutex);
    // Returns early when a further pass starts; otherwise it uses the full window.
    return !m_changed.wait_for(hold, window, [&] { return m_processed > passes; });
}

int ThreadRecorder::Processed()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_processed;
}

int ThreadRecorder::Destroyed()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_destroyed;
}
