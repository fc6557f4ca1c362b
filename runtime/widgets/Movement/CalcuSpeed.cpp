/*
 * Derives a drag's release speed from a short sample history, writing it into the release event
 * itself. A press records no sample, so a release without moves leaves the speeds as they were.
 */
#include "CalcuSpeed.h"

#include "QoOpteEvtArgs.h"

void CCalcuSpeed::CalcuInitSpeed(QoOpteEvtArgs& rArgs, uint32_t dwTime)
{
    const TackData sample { rArgs.m_nX, rArgs.m_nY, dwTime };
    switch (rArgs.GetEvtType()) {
    case QoOpteEvtArgs::OPTE_PRESS:
        m_vecTack.clear();
        break;
    case QoOpteEvtArgs::OPTE_MOVE:
        // Holding A, B, C, a new D drops A, leaving B, C, D.
        if (m_vecTack.size() >= 2)
            m_vecTack.erase(m_vecTack.begin(), m_vecTack.end() - 2);
        m_vecTack.push_back(sample);
        break;
    case QoOpteEvtArgs::OPTE_RELEASE: {
        if (m_vecTack.empty())
            break;
        m_vecTack.push_back(sample);
        const TackData& first = m_vecTack.front();
        const TackData& last = m_vecTack.back();
        // Unsigned difference: a clock wrap between the samples still gives
        // the short elapsed time.
        const uint32_t dwElapsed = last.time - first.time;
        const bool bMoved = first.x != last.x || first.y != last.y;
        if (bMoved && dwElapsed != 0) {
            // Widened before subtracting, as the difference may exceed 32 bits. Moving 30 pixels
            // in 20 ms gives 1.5.
            rArgs.m_fSpeedX = static_cast<float>(int64_t(last.x) - first.x) / static_cast<float>(dwElapsed);
            rArgs.m_fSpeedY = static_cast<float>(int64_t(last.y) - first.y) / static_cast<float>(dwElapsed);
        }
        m_vecTack.clear();
        break;
    }
    default:
        break;
    }
}
