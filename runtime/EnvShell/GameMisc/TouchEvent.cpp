#include "GameMisc/TouchEvent.h"

#include "QoCheck.h"

#include <cstddef>

bool CTouchEvent::OnTouchEvent(const MOTION_EVENT& rEvent)
{
    m_queEvents.push_back(rEvent);
    return true;
}

bool CTouchEvent::PopTouchEvent(MOTION_EVENT* pEvent)
{
    QO_ASSERT(NULL != pEvent);
    if (NULL == pEvent || m_queEvents.empty())
        return false;
    *pEvent = m_queEvents.front();
    m_queEvents.pop_front();
    return true;
}
