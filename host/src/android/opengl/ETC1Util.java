package android.opengl;

/**
 * The desktop's answer to the platform's ETC1 check. This host draws nothing
 * on a GL ES device, so it reports what it is told: the system property
 * {@code qo.etc1} ("true" to claim ETC1 support), false otherwise.
 */
public final class ETC1Util {
    private ETC1Util() {}

    public static boolean isETC1Supported() {
        return Boolean.getBoolean("qo.etc1");
    }
}
