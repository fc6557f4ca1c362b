// Touches and gestures in: the natives of com/kz/impt/RelayNative, called
// through the VM. Touches are queued with their values and reach the scripts
// as "CheckOperate" on the next step; gestures have no effect.

#include "GameMisc/TouchEvent.h"
#include "IEnvAdapter.h"
#include "JniTestEnv.h"

namespace jnitest {
namespace {

using Calls = std::vector<std::string>;

// Every native called here is static and is looked up in this class, by name and JNI signature.
const char kTouch[] = "com/kz/impt/RelayNative";
// JNI signature of an int, two floats and two longs, returning void. OnTouchEvent, the taps and
// the long press share it; OnScale and OnFling pass signatures of their own.
const char kGesture[] = "(IFFJJ)V";

// Null when there is no adapter, or when its listener is of another type than CTouchEvent. The
// tests assert on the result before they pop from it.
CTouchEvent* TouchQueue()
{
    IEnvAdapter* root = IEnvAdapter::GetInstance();
    return root ? dynamic_cast<CTouchEvent*>(root->GetTouchEvtListener()) : nullptr;
}

using TouchEntry = JniTest;

// No Step() runs between the calls and the pops, so the touches are still queued and come out
// first in, first out. The first time value, 123456789012, does not fit in 32 bits but is exact in
// a double, so a narrowing on the way from jlong would show.
TEST_F(TouchEntry, TouchesAreQueuedWithTheirValues)
{
    CTouchEvent* queue = TouchQueue();
    ASSERT_NE(nullptr, queue);
    CallStatic(kTouch, "OnTouchEvent", kGesture, jint(0), jfloat(10.7f), jfloat(20.2f), jlong(123456789012LL),
        jlong(5));
    CallStatic(kTouch, "OnTouchEvent", kGesture, jint(5), jfloat(-1.5f), jfloat(0.25f), jlong(7), jlong(0));
    MOTION_EVENT event;
    ASSERT_TRUE(queue->PopTouchEvent(&event));
    EXPECT_EQ(0, event.nAction);
    EXPECT_EQ(10.7f, event.fX);
    EXPECT_EQ(20.2f, event.fY);
    EXPECT_EQ(123456789012.0, event.dTime1);
    EXPECT_EQ(5.0, event.dTime2);
    ASSERT_TRUE(queue->PopTouchEvent(&event));
    EXPECT_EQ(5, event.nAction);
    EXPECT_EQ(-1.5f, event.fX);
    EXPECT_EQ(0.25f, event.fY);
    EXPECT_EQ(7.0, event.dTime1);
    EXPECT_FALSE(queue->PopTouchEvent(&event));
}

// Three touches queued before a single step give three script calls, so touches are neither merged
// nor spread over later frames.
TEST_F(TouchEntry, EachTouchReachesCheckOperateOnTheNextStep)
{
    CallStatic(kTouch, "OnTouchEvent", kGesture, jint(0), jfloat(10), jfloat(20), jlong(1000), jlong(1000));
    CallStatic(kTouch, "OnTouchEvent", kGesture, jint(2), jfloat(15), jfloat(25), jlong(1010), jlong(1000));
    CallStatic(kTouch, "OnTouchEvent", kGesture, jint(1), jfloat(20), jfloat(30), jlong(1020), jlong(1000));
    Step();
    EXPECT_EQ((Calls { "CheckOperate()", "CheckOperate()", "CheckOperate()" }), TakeScriptCalls());
}

TEST_F(TouchEntry, GesturesAreAcceptedAndLeaveNothingQueued)
{
    CallStatic(kTouch, "OnSingleTap", kGesture, jint(1), jfloat(1), jfloat(2), jlong(3), jlong(4));
    CallStatic(kTouch, "OnDoubleTap", kGesture, jint(0), jfloat(1), jfloat(2), jlong(3), jlong(4));
    CallStatic(kTouch, "OnLongPress", kGesture, jint(0), jfloat(1), jfloat(2), jlong(3), jlong(4));
    CallStatic(kTouch, "OnScale", "(FFJF)V", jfloat(1), jfloat(2), jlong(3), jfloat(1.5f));
    CallStatic(kTouch, "OnFling", "(IFFJJIFFJJFF)V", jint(0), jfloat(1), jfloat(2), jlong(3), jlong(4),
        jint(1), jfloat(5), jfloat(6), jlong(7), jlong(8), jfloat(0.5f), jfloat(-0.5f));
    MOTION_EVENT event;
    ASSERT_NE(nullptr, TouchQueue());
    // The queue is looked at before Step(), because a step takes the queued touches out and would
    // hide one left by a gesture.
    EXPECT_FALSE(TouchQueue()->PopTouchEvent(&event));
    Step();
    EXPECT_EQ(Calls {}, TakeScriptCalls());
}

} // namespace
} // namespace jnitest
