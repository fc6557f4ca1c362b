package com.velmora.engine;

import java.io.File;

/**
 * Loads the runtime library once per process. The path comes from the system
 * property {@code qo.library}; without it the library is looked up as
 * "qoruntime" on {@code java.library.path}. Loading it runs its JNI_OnLoad,
 * which hands this VM to the runtime.
 */
public final class NativeLibrary {
    public static final String PATH_PROPERTY = "qo.library";

    private static boolean loaded;

    private NativeLibrary() {}

    public static synchronized void load() {
        if (loaded)
            return;
        String path = System.getProperty(PATH_PROPERTY, "");
        if (path.isEmpty())
            System.loadLibrary("qoruntime");
        else
            System.load(new File(path).getAbsolutePath());
        loaded = true;
    }
}
