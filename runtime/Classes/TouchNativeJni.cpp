// Touches and gestures from the static natives of com/kz/impt/RelayNative,
// handed to the root's touch listener. Java times are long milliseconds.
// Game thread only.

#include "EnvRelay.h"
#include "GameMisc/TouchEvent.h"

#include <jni.h>

namespace {

// The root's touch listener; null without the relay, the root or a listener.
ITouchEventListener* TouchListener()
{
    if (!CEnvRelay::GetInstance())
        return nullptr;
    IEnvAdapter* root = IEnvAdapter::GetInstance();
    return root ? root->GetTouchEvtListener() : nullptr;
}

MOTION_EVENT MakeEvent(jint action, jfloat x, jfloat y, jlong time1, jlong time2)
{
    MOTION_EVENT event;
    event.nAction = action;
    event.fX = x;
    event.fY = y;
    event.dTime1 = static_cast<double>(time1);
    event.dTime2 = static_cast<double>(time2);
    return event;
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_kz_impt_RelayNative_OnTouchEvent(
    JNIEnv*, jclass, jint action, jfloat x, jfloat y, jlong time1, jlong time2)
{
    if (ITouchEventListener* touch = TouchListener())
        touch->OnTouchEvent(MakeEvent(action, x, y, time1, time2));
}

JNIEXPORT void JNICALL Java_com_kz_impt_RelayNative_OnSingleTap(
    JNIEnv*, jclass, jint action, jfloat x, jfloat y, jlong, jlong time)
{
    if (ITouchEventListener* touch = TouchListener())
        touch->OnSingleTap(MakeEvent(action, x, y, time, 0));
}

JNIEXPORT void JNICALL Java_com_kz_impt_RelayNative_OnDoubleTap(
    JNIEnv*, jclass, jint action, jfloat x, jfloat y, jlong, jlong time)
{
    if (ITouchEventListener* touch = TouchListener())
        touch->OnDoubleTap(MakeEvent(action, x, y, time, 0));
}

JNIEXPORT void JNICALL Java_com_kz_impt_RelayNative_OnLongPress(
    JNIEnv*, jclass, jint action, jfloat x, jfloat y, jlong, jlong time)
{
    if (ITouchEventListener* touch = TouchListener())
        touch->OnLongPress(MakeEvent(action, x, y, time, 0));
}

JNIEXPORT void JNICALL Java_com_kz_impt_RelayNative_OnScale(
    JNIEnv*, jclass, jfloat x, jfloat y, jlong time, jfloat scale)
{
    if (ITouchEventListener* touch = TouchListener())
        touch->OnScale(MakeEvent(MOTION_EVENT::ACTION_SCALE, x, y, time, 0), scale);
}

JNIEXPORT void JNICALL Java_com_kz_impt_RelayNative_OnFling(JNIEnv*, jclass, jint action1, jfloat x1,
    jfloat y1, jlong, jlong time1, jint action2, jfloat x2, jfloat y2, jlong, jlong time2, jfloat velocityX,
    jfloat velocityY)
{
    if (ITouchEventListener* touch = TouchListener())
        touch->OnFling(
            MakeEvent(action1, x1, y1, time1, 0), MakeEvent(action2, x2, y2, time2, 0), velocityX, velocityY);
}

} // extern "C"
