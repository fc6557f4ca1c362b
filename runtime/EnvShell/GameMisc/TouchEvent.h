#pragma once
// Touch input on its way to the scripts: the host's touch reports are queued
// here and drained once per process step by the environment root, which turns
// each into an operate event. Gesture reports are accepted and dropped.
// Game thread only: the queue takes no lock.

#include <cstdint>
#include <deque>

// One touch report from the host.
struct MOTION_EVENT {
    // Action codes: the platform's motion-event codes, plus the scale report.
    enum {
        ACTION_DOWN = 0,
        ACTION_UP = 1,
        ACTION_MOVE = 2,
        ACTION_SCALE = 200,
    };
    int32_t nAction = 0;
    float fX = 0.0f;
    float fY = 0.0f;
    double dTime1 = 0.0; // host clock, milliseconds; the operate event's time
    double dTime2 = 0.0; // second host time, milliseconds; carried, not read
};

// What the host entries report touches and gestures to.
class ITouchEventListener {
public:
    virtual bool OnTouchEvent(const MOTION_EVENT& rEvent) = 0;
    virtual bool OnDoubleTap(const MOTION_EVENT& rEvent) = 0;
    virtual bool OnSingleTap(const MOTION_EVENT& rEvent) = 0;
    virtual void OnLongPress(const MOTION_EVENT& rEvent) = 0;
    virtual bool OnFling(
        const MOTION_EVENT& rFirst, const MOTION_EVENT& rSecond, float fVelocityX, float fVelocityY)
        = 0;
    virtual void OnScale(const MOTION_EVENT& rEvent, float fScale) = 0;
    virtual ~ITouchEventListener() { }
};

// The touch queue the environment root owns: first in, first out, unbounded.
class CTouchEvent : public ITouchEventListener {
public:
    // Queues a copy of the report; true.
    bool OnTouchEvent(const MOTION_EVENT& rEvent) override;
    // Gestures have no effect in this runtime.
    bool OnDoubleTap(const MOTION_EVENT&) override { return true; }
    bool OnSingleTap(const MOTION_EVENT&) override { return true; }
    void OnLongPress(const MOTION_EVENT&) override { }
    bool OnFling(const MOTION_EVENT&, const MOTION_EVENT&, float, float) override { return true; }
    void OnScale(const MOTION_EVENT&, float) override { }

    // Moves the oldest report into *pEvent; false when the queue is empty.
    // A null pEvent writes the assertion line and answers false, queue untouched.
    bool PopTouchEvent(MOTION_EVENT* pEvent);

private:
    std::deque<MOTION_EVENT> m_queEvents;
};
