#include "QoThread.h"

#include "IQoMemery.h"
#include "QoCheck.h"

#include <sys/time.h>

IQoThread* IQoThread::CreateThread(IQoThreadListener* pListener, bool bSuspend, unsigned nWorkInterval)
{
    QO_IF_NOT_RETURN(pListener, nullptr);
    CQoThread* pThread = QO_NEW(CQoThread);
    QO_IF_NOT_RETURN(pThread, nullptr);
    QO_IF_NOT_TEXT(pThread->Init(pListener, bSuspend, nWorkInterval),
        "pThread->Init( pListener, bSuspend, nWorkInterval )")
    {
        QoDelete(pThread);
        return nullptr;
    }
    return pThread;
}

void IQoThread::DestroyThread(IQoThread* pThreadReal)
{
    QO_IF_NOT_RETURN(pThreadReal, );
    CQoThread* pThread = static_cast<CQoThread*>(pThreadReal);
    pThread->Close();
    QoDelete(pThread);
}

CQoThread::CQoThread()
    : m_state(STATE_CLOSED)
    , m_nWorkInterval(500)
    , m_thread()
    , m_bStarted(false)
    , m_pListener(nullptr)
{
    pthread_cond_init(&m_resumeCond, nullptr);
    pthread_cond_init(&m_workCond, nullptr);
}

CQoThread::~CQoThread()
{
    pthread_cond_destroy(&m_resumeCond);
    pthread_cond_destroy(&m_workCond);
}

bool CQoThread::Init(IQoThreadListener* pListener, bool bSuspend, unsigned nWorkInterval)
{
    QO_IF_NOT_RETURN(pListener, false);
    m_nWorkInterval = nWorkInterval;
    m_state = bSuspend ? STATE_SUSPENDED : STATE_WORKING;
    m_pListener = pListener;
    const int error = pthread_create(&m_thread, nullptr, &CQoThread::RunThread, this);
    if (error != 0) {
        m_state = STATE_CLOSED;
        WriteLog("QoThread: Create Thread Error! Error Code:%d.", error);
        return false;
    }
    m_bStarted = true;
    m_pListener->OnThreadCreateEvent(this);
    return true;
}

void CQoThread::Resume()
{
    CQoLockGuard hold(m_lock);
    if (m_state == STATE_SUSPENDED) {
        m_state = STATE_WORKING;
        pthread_cond_signal(&m_resumeCond);
    }
}

void CQoThread::Suspend()
{
    CQoLockGuard hold(m_lock);
    if (m_state == STATE_WORKING)
        m_state = STATE_SUSPENDED;
}

void CQoThread::Work()
{
    CQoLockGuard hold(m_lock);
    // Reopening a closed thread (say from its last pass) would keep the worker
    // running and Close's join waiting for ever.
    if (m_state == STATE_CLOSED)
        return;
    // A worker blocked in its suspension only wakes on the resume signal; without
    // it the thread would be marked working yet stay blocked until Close.
    if (m_state == STATE_SUSPENDED)
        pthread_cond_signal(&m_resumeCond);
    m_state = STATE_WORKING;
    pthread_cond_signal(&m_workCond);
}

bool CQoThread::IsSuspend()
{
    CQoLockGuard hold(m_lock);
    return m_state == STATE_SUSPENDED;
}

void CQoThread::Close()
{
    {
        CQoLockGuard hold(m_lock);
        m_state = STATE_CLOSED;
        pthread_cond_signal(&m_resumeCond);
        pthread_cond_signal(&m_workCond);
    }
    if (!m_bStarted)
        return;
    pthread_join(m_thread, nullptr);
    m_bStarted = false;
    if (m_pListener)
        m_pListener->OnThreadDestroyEvent(this);
}

void* CQoThread::RunThread(void* pThread)
{
    QO_IF_NOT_RETURN(pThread, nullptr);
    CQoThread* self = static_cast<CQoThread*>(pThread);
    pthread_cleanup_push(&CQoThread::Clean, pThread);
    while (self->m_state != STATE_CLOSED) {
        self->m_lock.Lock();
        while (self->m_state == STATE_SUSPENDED)
            pthread_cond_wait(&self->m_resumeCond, self->m_lock.GetMutex());
        if (self->m_nWorkInterval != 0) {
            // Millisecond resolution: the sub-millisecond part of now is dropped.
            struct timeval now = {};
            GetTimeOfDay(&now, nullptr);
            const unsigned long long m
                = static_cast<unsigned long long>(now.tv_usec) / 1000 + self->m_nWorkInterval;
            struct timespec deadline = {};
            deadline.tv_sec = now.tv_sec + static_cast<time_t>(m / 1000);
            deadline.tv_nsec = static_cast<long>((m % 1000) * 1000000);
            pthread_cond_timedwait(&self->m_workCond, self->m_lock.GetMutex(), &deadline);
        }
        self->m_lock.Unlock();
        if (self->m_pListener)
            self->m_pListener->OnThreadProcessEvent(self);
    }
    pthread_cleanup_pop(0);
    return nullptr;
}

void CQoThread::Clean(void* pThread)
{
    QO_IF_NOT_RETURN(pThread, );
    CQoThread* self = static_cast<CQoThread*>(pThread);
    // A worker cancelled inside a wait still holds the lock.
    if (self->m_lock.GetHoldCount() > 0)
        self->m_lock.Unlock();
}
