package com.kz.impt;

import com.velmora.engine.NativeLibrary;

/** Touches and gestures for the runtime; times are host milliseconds. Game thread only. */
public final class RelayNative {
    static {
        NativeLibrary.load();
    }

    private RelayNative() {}

    public static native void OnTouchEvent(int action, float x, float y, long time1, long time2);

    public static native void OnSingleTap(int action, float x, float y, long downTime, long time);

    public static native void OnDoubleTap(int action, float x, float y, long downTime, long time);

    public static native void OnLongPress(int action, float x, float y, long downTime, long time);

    public static native void OnScale(float x, float y, long time, float scale);

    public static native void OnFling(int action1, float x1, float y1, long downTime1, long time1,
            int action2, float x2, float y2, long downTime2, long time2, float velocityX, float velocityY);
}
