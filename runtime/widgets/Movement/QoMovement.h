#pragma once
// Automatic (inertial) movements on the TimeGetTime millisecond clock:
// constant speed, accelerated speed, deceleration to rest. A widget derives
// from CQoMovement, supplies its gesture position, receives each new position
// and is told when a movement stops; its owner calls OnGestureProcess once per
// frame. Positions are integer pixels, velocities pixels per millisecond,
// accelerations pixels per millisecond squared. Game thread only.

#include "QoTypes.h"

#include <cstdint>
#include <vector>

enum {
    AUTO_MOVE_SPEED = 1, // constant velocity
    AUTO_MOVE_ACC_SPEED = 2, // constant acceleration along the start direction
    AUTO_MOVE_PARABOLA = 3, // deceleration to rest
};

// One movement. Any nType other than the AUTO_MOVE_ kinds ends at its first step.
struct AutoMoveData {
    int32_t nType = 0;
    QoPoint ptStart;
    QoVector vSpeed; // initial velocity
    float fAccSpeed = 0.0f; // along the initial direction; negative decelerates
    int32_t nMaxDist = 0; // distance limit, 0: none; a negative one is never reached
    uint32_t dwMaxTime = 0; // time limit of constant-speed movements, 0: none
    QoPoint ptEnd; // where the distance limit puts it; (0,0): along vSpeed
    uint32_t nId = 0; // set by BeginAutoMove
    bool bMoving = false;
    uint32_t dwStartTime = 0; // TimeGetTime at BeginAutoMove
    QoVector vCurSpeed; // current velocity

    // A constant-speed move from ptFrom to ptTo, limited to their rounded
    // distance: over dwDuration milliseconds (0 counts as 1), or at vVelocity.
    static AutoMoveData MakeSpeedMove(const QoPoint& ptFrom, const QoPoint& ptTo, uint32_t dwDuration);
    static AutoMoveData MakeSpeedMove(const QoPoint& ptFrom, const QoPoint& ptTo, const QoVector& vVelocity);
};

// The next movement id from the one process-wide counter: 1, 2, ...,
// 4294967293, then 1 again; 0 and the two largest values are never given.
uint32_t GetMovementId();

// Test seam: makes `dwLast` the id most recently given, so the next one is its
// successor. Lets tests reach the wrap without billions of calls.
void QoSetLastMovementId(uint32_t dwLast);

class CQoMovement {
public:
    virtual ~CQoMovement() { }

    // A new position is due; true keeps the movement going. Default: false.
    virtual bool OnGestureMove(uint32_t nId, QoPoint pt);
    // The owner's current gesture position. Default leaves rPt untouched.
    virtual void GetGesturePos(uint32_t nId, QoPoint& rPt);
    // The movement has ended with velocity vSpeed. Default: nothing.
    virtual void OnAutoMoveStopped(uint32_t nId, QoVector vSpeed);

    // Starts a copy of rData now; answers its new id.
    uint32_t BeginAutoMove(const AutoMoveData& rData);
    // Decelerates from the gesture position (GetGesturePos with id 0) at
    // vSpeed with fAccSpeed, no limits; answers the id. A zero velocity starts
    // nothing and answers 1.
    uint32_t OnDragEnd(const QoVector& vSpeed, float fAccSpeed);
    // Removes the first movement with nId, no stop hook. nId 0 removes the
    // only movement when exactly one runs.
    void StopAutoMove(uint32_t nId);
    // One step of every running movement, in start order. Hooks may start or
    // stop movements: those started run from the next step on.
    void OnGestureProcess();
    bool IsAutoMoving() const { return !m_vecMoves.empty(); }
    // Removes every movement without hooks.
    void Clear() { m_vecMoves.clear(); }
    static float GetDefaultAccSpeed() { return -0.005f; }

private:
    // Applies the movement's kind at t ms since its start: sets rPt and the
    // current velocity, answers whether the movement goes on.
    bool GetPosOnTime(AutoMoveData& rData, uint32_t t, QoPoint& rPt);
    static bool GetPosOnTimeAsSpeed(const AutoMoveData& rData, uint32_t t, QoPoint& rPt);
    bool GetPosOnTimeAsAccSpeed(AutoMoveData& rData, uint32_t t, QoPoint& rPt);
    static bool GetPosOnTimeAsParabola(AutoMoveData& rData, uint32_t t, QoPoint& rPt);
    // Clamps rPt to the distance limit; true when it was reached.
    static bool ApplyMaxDist(const AutoMoveData& rData, QoPoint& rPt);
    int FindMove(uint32_t nId) const;

    std::vector<AutoMoveData> m_vecMoves;
};
