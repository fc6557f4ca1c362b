/*
 * Checks that touch events come out of CTouchEvent in the order they went in and that a failed pop
 * changes nothing. Events enter through OnTouchEvent and leave through PopTouchEvent, while
 * gestures arriving through the listener interface are accepted without being queued. Each test
 * owns its queue, so no state passes between them.
 */
#include "GameMisc/TouchEvent.h"

#include "LogCapture.h"
#include "LogLines.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The second time is 0.5 above the first, so a queue that mixed up the two fields would be
// noticed.
MOTION_EVENT Event(int32_t nAction, float fX, float fY, double dTime)
{
    MOTION_EVENT event;
    event.nAction = nAction;
    event.fX = fX;
    event.fY = fY;
    event.dTime1 = dTime;
    event.dTime2 = dTime + 0.5;
    return event;
}

TEST(TouchEvent, QueueKeepsArrivalOrder)
{
    CTouchEvent touches;
    // Quarters are exact in binary floating point, so the plain equality checks below hold. For i
    // = 2 the event is action 2 at (2.25, -2.75) with times 1002.0 and 1002.5.
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(touches.OnTouchEvent(Event(i % 3, i + 0.25f, -i - 0.75f, 1000.0 + i)));
    MOTION_EVENT out;
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(touches.PopTouchEvent(&out));
        EXPECT_EQ(out.nAction, i % 3);
        EXPECT_EQ(out.fX, i + 0.25f);
        EXPECT_EQ(out.fY, -i - 0.75f);
        EXPECT_EQ(out.dTime1, 1000.0 + i);
        EXPECT_EQ(out.dTime2, 1000.5 + i);
    }
    EXPECT_FALSE(touches.PopTouchEvent(&out));
}

TEST(TouchEvent, PopOnEmptyLeavesTheOutputAlone)
{
    CTouchEvent touches;
    LogCapture log;
    // Filled beforehand, so a write by the failing pop would show.
    MOTION_EVENT out = Event(7, 1.0f, 2.0f, 3.0);
    EXPECT_FALSE(touches.PopTouchEvent(&out));
    EXPECT_EQ(out.nAction, 7);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(TouchEvent, PopIntoNullAssertsAndKeepsTheEvent)
{
    CTouchEvent touches;
    touches.OnTouchEvent(Event(MOTION_EVENT::ACTION_DOWN, 10.7f, 20.2f, 5.0));
    LogCapture log;
    // The null check has to come before the removal; otherwise the event would be lost and the
    // next pop would fail.
    EXPECT_FALSE(touches.PopTouchEvent(nullptr));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(MatchesWithLineNumber(lines[0], AssertLine("NULL != pEvent", "EnvShell/GameMisc/TouchEvent")))
        << lines[0];
    MOTION_EVENT out;
    ASSERT_TRUE(touches.PopTouchEvent(&out));
    EXPECT_EQ(out.fX, 10.7f);
    EXPECT_FALSE(touches.PopTouchEvent(&out));
}

TEST(TouchEvent, GesturesAreAcceptedAndDropped)
{
    CTouchEvent touches;
    ITouchEventListener& listener = touches;
    const MOTION_EVENT tap = Event(MOTION_EVENT::ACTION_UP, 1.0f, 2.0f, 3.0);
    EXPECT_TRUE(listener.OnSingleTap(tap));
    EXPECT_TRUE(listener.OnDoubleTap(tap));
    EXPECT_TRUE(listener.OnFling(tap, tap, 4.0f, 5.0f));
    listener.OnLongPress(tap);
    listener.OnScale(Event(MOTION_EVENT::ACTION_SCALE, 1.0f, 2.0f, 3.0), 1.5f);
    MOTION_EVENT out;
    // An empty queue after all five gestures shows that none of them was stored as a touch.
    EXPECT_FALSE(touches.PopTouchEvent(&out));
}

} // namespace
