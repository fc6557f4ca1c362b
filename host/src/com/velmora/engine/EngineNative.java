package com.velmora.engine;

/**
 * The engine's Java bridge. The device values are pushed before
 * {@link #nativeInit}; every method is called on the game (GL) thread.
 */
public final class EngineNative {
    static {
        NativeLibrary.load();
    }

    private EngineNative() {}

    /** Renderer start: creates the application; a second call returns at once. */
    public static native void nativeInit(int width, int height);

    /** One rendered host frame. */
    public static native void nativeRender();

    public static native void nativeOnPause();

    public static native void nativeOnResume();

    public static native void nativeSetExternalAssetPath(String path);

    public static native void nativeSetExternalDocPath(String path);

    public static native void nativeSetExternalOperatorPath(String path);

    public static native void nativeSetPackageName(String name);

    public static native void nativeSetPackageVersion(int version);

    public static native void nativeSetPackageVersionName(String name);

    public static native void nativeSetDeviceId(String id, String name);
}
