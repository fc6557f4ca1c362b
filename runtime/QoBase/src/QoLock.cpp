#include "QoLock.h"

CQoLock::CQoLock()
    : m_nHold(0)
{
    pthread_mutex_init(&m_mutex, nullptr);
}

CQoLock::~CQoLock()
{
    while (m_nHold > 0) {
        --m_nHold;
        pthread_mutex_unlock(&m_mutex);
    }
    pthread_mutex_destroy(&m_mutex);
}

void CQoLock::Lock()
{
    pthread_mutex_lock(&m_mutex);
    ++m_nHold;
}

void CQoLock::Unlock()
{
    --m_nHold;
    pthread_mutex_unlock(&m_mutex);
}
