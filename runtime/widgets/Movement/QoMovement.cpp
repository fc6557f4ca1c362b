/*
 * Runs timed movements and reports their positions through overridable hooks. BeginAutoMove stamps
 * a copy of the description with an id and start time and stores it; each OnGestureProcess call
 * then computes every movement's position from its total elapsed time, so rounding errors do not
 * build up between calls. The position is capped by the distance limit and passed to
 * OnGestureMove, whose answer decides with the computed state whether the movement stays. One that
 * ends this way is removed and announced through OnAutoMoveStopped. Speeds are in pixels per
 * millisecond.
 */
#include "QoMovement.h"

#include "QoTime.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

constexpr uint32_t kLastMovementId = 0xFFFFFFFDu;
std::atomic<uint32_t> g_dwLastMovementId { 0 };

// Half away from zero, saturated to the 32-bit range; NaN gives 0.
int32_t RoundToInt(double dValue)
{
    if (std::isnan(dValue))
        return 0;
    // Adding the half before truncating takes 2.5 to 3 and -2.5 to -3.
    const double dRounded = std::trunc(dValue > 0 ? dValue + 0.5 : dValue - 0.5);
    const double dMin = std::numeric_limits<int32_t>::min();
    const double dMax = std::numeric_limits<int32_t>::max();
    // Clamping must come before the cast, because converting an out-of-range double to an integer
    // is undefined.
    return static_cast<int32_t>(std::min(std::max(dRounded, dMin), dMax));
}

// nBase + round(fDelta), saturated.
int32_t Offset(int32_t nBase, float fDelta)
{
    const int64_t nSum = int64_t(nBase) + RoundToInt(fDelta);
    return static_cast<int32_t>(std::min<int64_t>(
        std::max<int64_t>(nSum, std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::max()));
}

QoPoint OffsetPoint(const QoPoint& ptBase, float fDx, float fDy)
{
    return QoPoint(Offset(ptBase.x, fDx), Offset(ptBase.y, fDy));
}

// Squares summed in single precision, root taken in double.
float Length(float fX, float fY)
{
    return static_cast<float>(std::sqrt(static_cast<double>(fX * fX + fY * fY)));
}

float Diff(int32_t nTo, int32_t nFrom)
{
    // Subtracts in 64 bits, since two far-apart 32-bit coordinates can differ by more than an
    // int32_t holds.
    return static_cast<float>(int64_t(nTo) - nFrom);
}

int32_t RoundedDistance(const QoPoint& ptFrom, const QoPoint& ptTo)
{
    return RoundToInt(Length(Diff(ptTo.x, ptFrom.x), Diff(ptTo.y, ptFrom.y)));
}

// The direction of v; v itself when it has no length.
QoVector Unit(const QoVector& v)
{
    const float fLen = Length(v.x, v.y);
    return fLen == 0.0f ? v : QoVector(v.x / fLen, v.y / fLen);
}

bool IsReversed(float fFrom, float fNow)
{
    return (fFrom > 0.0f && fNow < 0.0f) || (fFrom < 0.0f && fNow > 0.0f);
}

} // namespace

AutoMoveData AutoMoveData::MakeSpeedMove(const QoPoint& ptFrom, const QoPoint& ptTo, uint32_t dwDuration)
{
    // A zero duration counts as 1 ms to avoid dividing by zero. Going from (0, 0) to (300, 400) in
    // 1000 ms gives the speed (0.3, 0.4) and a distance limit of 500.
    const float fTime = static_cast<float>(dwDuration == 0 ? 1 : dwDuration);
    return MakeSpeedMove(
        ptFrom, ptTo, QoVector(Diff(ptTo.x, ptFrom.x) / fTime, Diff(ptTo.y, ptFrom.y) / fTime));
}

AutoMoveData AutoMoveData::MakeSpeedMove(
    const QoPoint& ptFrom, const QoPoint& ptTo, const QoVector& vVelocity)
{
    AutoMoveData data;
    data.nType = AUTO_MOVE_SPEED;
    data.ptStart = ptFrom;
    data.ptEnd = ptTo;
    data.vSpeed = vVelocity;
    data.nMaxDist = RoundedDistance(ptFrom, ptTo);
    return data;
}

uint32_t GetMovementId()
{
    uint32_t dwLast = g_dwLastMovementId.load();
    uint32_t dwNext = 0;
    do {
        // Restarts at 1 after the last id, so 0 is never handed out; StopAutoMove gives 0 a
        // meaning of its own. A failed exchange reloads dwLast, and the next id is worked out
        // again from it.
        dwNext = dwLast >= kLastMovementId ? 1 : dwLast + 1;
    } while (!g_dwLastMovementId.compare_exchange_weak(dwLast, dwNext));
    return dwNext;
}

void QoSetLastMovementId(uint32_t dwLast)
{
    g_dwLastMovementId.store(dwLast);
}

bool CQoMovement::OnGestureMove(uint32_t, QoPoint)
{
    return false;
}

void CQoMovement::GetGesturePos(uint32_t, QoPoint&) { }

void CQoMovement::OnAutoMoveStopped(uint32_t, QoVector) { }

uint32_t CQoMovement::BeginAutoMove(const AutoMoveData& rData)
{
    AutoMoveData data = rData;
    data.bMoving = true;
    data.dwStartTime = TimeGetTime();
    data.vCurSpeed = data.vSpeed;
    data.nId = GetMovementId();
    m_vecMoves.push_back(data);
    return data.nId;
}

uint32_t CQoMovement::OnDragEnd(const QoVector& vSpeed, float fAccSpeed)
{
    // No speed means nothing to slow down: no movement is started and the answer is 1.
    if (vSpeed.x == 0.0f && vSpeed.y == 0.0f)
        return 1;
    AutoMoveData data;
    GetGesturePos(0, data.ptStart);
    data.nType = AUTO_MOVE_PARABOLA;
    data.vSpeed = vSpeed;
    data.fAccSpeed = fAccSpeed;
    return BeginAutoMove(data);
}

void CQoMovement::StopAutoMove(uint32_t nId)
{
    // Id 0 stands for the sole running movement; with two or more running it stops none. Stopping
    // here does not call OnAutoMoveStopped.
    if (nId == 0) {
        if (m_vecMoves.size() == 1)
            m_vecMoves.clear();
        return;
    }
    const int nIndex = FindMove(nId);
    if (nIndex >= 0)
        m_vecMoves.erase(m_vecMoves.begin() + nIndex);
}

void CQoMovement::OnGestureProcess()
{
    // The hooks may start, stop or clear movements, so each step works on a
    // copy and finds its movement again by id afterwards.
    std::vector<uint32_t> vecIds;
    for (const AutoMoveData& data : m_vecMoves)
        vecIds.push_back(data.nId);
    const uint32_t dwNow = TimeGetTime();
    for (const uint32_t nId : vecIds) {
        int nIndex = FindMove(nId);
        if (nIndex < 0)
            continue;
        AutoMoveData data = m_vecMoves[nIndex];
        QoPoint pt;
        // The unsigned difference survives a clock wrap: a start at 0xFFFFFFF0 and a present time
        // of 0x10 give 32 ms.
        bool bGoOn = GetPosOnTime(data, dwNow - data.dwStartTime, pt);
        if (ApplyMaxDist(data, pt))
            bGoOn = false;
        // The hook stands on the left of && so that it also receives the final position when bGoOn
        // is already false.
        const bool bKeep = OnGestureMove(nId, pt) && bGoOn;
        nIndex = FindMove(nId);
        if (nIndex < 0)
            continue;
        if (bKeep) {
            // Only the current speed is written back, so other changes the hook made to the stored
            // movement are kept.
            m_vecMoves[nIndex].vCurSpeed = data.vCurSpeed;
            continue;
        }
        // Erased before the hook runs, so a movement started from OnAutoMoveStopped does not meet
        // the finished one in the list.
        m_vecMoves.erase(m_vecMoves.begin() + nIndex);
        OnAutoMoveStopped(nId, data.vCurSpeed);
    }
}

bool CQoMovement::GetPosOnTime(AutoMoveData& rData, uint32_t t, QoPoint& rPt)
{
    switch (rData.nType) {
    case AUTO_MOVE_SPEED:
        return GetPosOnTimeAsSpeed(rData, t, rPt);
    case AUTO_MOVE_ACC_SPEED:
        return GetPosOnTimeAsAccSpeed(rData, t, rPt);
    case AUTO_MOVE_PARABOLA:
        return GetPosOnTimeAsParabola(rData, t, rPt);
    default:
        return false;
    }
}

bool CQoMovement::GetPosOnTimeAsSpeed(const AutoMoveData& rData, uint32_t t, QoPoint& rPt)
{
    // Only a limit of 0 is none: a negative one lets the movement go on.
    if (rData.nMaxDist == 0 && (rData.dwMaxTime == 0 || t > rData.dwMaxTime)) {
        rPt = rData.ptStart;
        return false;
    }
    const float fT = static_cast<float>(t);
    rPt = OffsetPoint(rData.ptStart, rData.vSpeed.x * fT, rData.vSpeed.y * fT);
    return true;
}

bool CQoMovement::GetPosOnTimeAsAccSpeed(AutoMoveData& rData, uint32_t t, QoPoint& rPt)
{
    const float fT = static_cast<float>(t);
    const QoVector u = Unit(rData.vSpeed);
    // The acceleration acts along the starting direction, and a negative one brakes. Speed (1, 0)
    // with -0.001 has dropped to 0.5 after 500 ms, having covered 500 - 125 = 375 pixels.
    const QoVector vDelta(rData.fAccSpeed * u.x * fT, rData.fAccSpeed * u.y * fT);
    rData.vCurSpeed = QoVector(rData.vSpeed.x + vDelta.x, rData.vSpeed.y + vDelta.y);
    // A sign change on either axis means braking has passed standstill; going on would move
    // backwards.
    if (IsReversed(rData.vSpeed.x, rData.vCurSpeed.x) || IsReversed(rData.vSpeed.y, rData.vCurSpeed.y)) {
        GetGesturePos(rData.nId, rPt);
        return false;
    }
    rPt = OffsetPoint(rData.ptStart, rData.vSpeed.x * fT + 0.5f * vDelta.x * fT,
        rData.vSpeed.y * fT + 0.5f * vDelta.y * fT);
    return true;
}

bool CQoMovement::GetPosOnTimeAsParabola(AutoMoveData& rData, uint32_t t, QoPoint& rPt)
{
    // The sign is dropped, so this kind slows down whichever sign the caller gives.
    const float fAcc = std::fabs(rData.fAccSpeed);
    if (fAcc == 0.0f)
        return false;
    const float fV = Length(rData.vSpeed.x, rData.vSpeed.y);
    if (fV == 0.0f) {
        // Already at rest: no time to rest to divide by.
        rData.vCurSpeed = QoVector();
        rPt = rData.ptStart;
        return false;
    }
    // Speed 2 with deceleration 0.01 rests after 200 ms and 200 pixels. At 100 ms the speed is 1
    // and the distance 200 - 200 * 100² / 200² = 150.
    const float fRestTime = fV / fAcc;
    const float fTotal = fV * fV / (2.0f * fAcc);
    const QoVector u(rData.vSpeed.x / fV, rData.vSpeed.y / fV);
    float fT = static_cast<float>(t);
    const float fCurSpeed = 2.0f * fTotal / (fRestTime * fRestTime) * std::fabs(fT - fRestTime);
    rData.vCurSpeed = QoVector(fCurSpeed * u.x, fCurSpeed * u.y);
    bool bGoOn = true;
    if (fT >= fRestTime) {
        // Held at the rest time, because beyond it the parabola would turn back towards the start.
        fT = fRestTime;
        bGoOn = false;
    }
    const float fLeft = fT - fRestTime;
    const float fTravelled = fTotal - fTotal * fLeft * fLeft / (fRestTime * fRestTime);
    rPt = OffsetPoint(rData.ptStart, fTravelled * u.x, fTravelled * u.y);
    return bGoOn;
}

bool CQoMovement::ApplyMaxDist(const AutoMoveData& rData, QoPoint& rPt)
{
    if (rData.nMaxDist <= 0 || RoundedDistance(rData.ptStart, rPt) < rData.nMaxDist)
        return false;
    // The limit is reached or overshot, so the position snaps to the exact end. An end point of
    // (0, 0) counts as not set, and the end is then measured from the start along the speed's
    // direction.
    if (rData.ptEnd != QoPoint()) {
        rPt = rData.ptEnd;
    } else {
        const QoVector u = Unit(rData.vSpeed);
        const float fDist = static_cast<float>(rData.nMaxDist);
        rPt = OffsetPoint(rData.ptStart, fDist * u.x, fDist * u.y);
    }
    return true;
}

int CQoMovement::FindMove(uint32_t nId) const
{
    const auto it = std::find_if(
        m_vecMoves.begin(), m_vecMoves.end(), [nId](const AutoMoveData& data) { return data.nId == nId; });
    // The index holds only until the list changes, which is why OnGestureProcess looks it up again
    // after calling a hook.
    return it == m_vecMoves.end() ? -1 : static_cast<int>(it - m_vecMoves.begin());
}
