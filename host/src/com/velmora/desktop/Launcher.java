package com.velmora.desktop;

import com.velmora.engine.EngineNative;
import com.velmora.impt.HostLog;
import com.velmora.impt.HostReplies;
import com.velmora.impt.RelayNative;
import com.velmora.impt.SimulatedSdk;
import com.velmora.impt.UMengAgent;
import java.io.File;
import java.io.IOException;
import java.nio.file.Paths;
import java.time.LocalDate;
import java.util.concurrent.locks.LockSupport;

/**
 * The desktop host: does what the device's activity and GL renderer do, on
 * one thread that is the game thread. Pushes the device values, starts the
 * renderer, renders host frames at 60 per second, and before each frame
 * delivers the SDK's answers and the events the events file schedules.
 */
public final class Launcher implements HostContext {
    private static final long FRAME_NANOS = 1_000_000_000L / LaunchOptions.FRAMES_PER_SECOND;

    private final LaunchOptions options;
    private final EventScript events;
    private boolean background;
    private boolean exitRequested;

    private Launcher(LaunchOptions options, EventScript events) {
        this.options = options;
        this.events = events;
    }

    public static void main(String[] args) {
        LaunchOptions options;
        EventScript events;
        try {
            options = LaunchOptions.parse(args);
            if (options.help) {
                System.out.print(LaunchOptions.USAGE);
                return;
            }
            events = options.eventsFile == null ? EventScript.empty() : EventScript.read(Paths.get(options.eventsFile));
            if (!new File(options.resPath).isDirectory())
                throw new IllegalArgumentException("no resource folder " + options.resPath);
            File doc = new File(options.docPath);
            if (!doc.isDirectory() && !doc.mkdirs())
                throw new IllegalArgumentException("cannot make the document folder " + options.docPath);
        } catch (IllegalArgumentException | ArithmeticException | IOException e) {
            System.err.println("qohost: " + e.getMessage());
            System.err.println("(qohost --help lists the options)");
            System.exit(2);
            return;
        }
        new Launcher(options, events).run();
    }

    private void run() {
        SimulatedSdk sdk = new SimulatedSdk(() -> exitRequested = true);
        RelayNative.setSdk(sdk);
        UMengAgent.setSdk(sdk);

        EngineNative.nativeSetExternalAssetPath(options.resPath);
        EngineNative.nativeSetExternalDocPath(options.docPath);
        EngineNative.nativeSetExternalOperatorPath(options.operatorPath);
        EngineNative.nativeSetPackageName(options.packageName);
        EngineNative.nativeSetPackageVersion(options.version);
        EngineNative.nativeSetPackageVersionName(options.versionName);
        EngineNative.nativeSetDeviceId(options.deviceId, options.deviceName);
        HostLog.print("host: renderer start " + options.width + " x " + options.height);
        EngineNative.nativeInit(options.width, options.height);

        int rendered = 0;
        int frame = 1;
        long start = System.nanoTime();
        for (; frame <= options.frames && !exitRequested; ++frame) {
            waitUntil(start + (frame - 1) * FRAME_NANOS);
            HostReplies.drain();
            for (EventScript.Entry entry : events.dueAt(frame)) {
                HostLog.print("host: frame " + frame + ": " + entry.text);
                entry.event.deliver(this);
            }
            if (!background) {
                EngineNative.nativeRender();
                ++rendered;
            }
        }
        int ran = frame - 1;
        if (exitRequested)
            HostLog.print("host: the game asked to exit after frame " + ran);
        HostLog.print("host: " + ran + " host frames, " + rendered + " rendered");
        if (events.remaining() > 0)
            HostLog.print("host: " + events.remaining() + " events lie after the last frame, not delivered");
        reportLogFile();
    }

    // The runtime's daily log: "<doc><year>_<month>_<day>.log".
    private void reportLogFile() {
        LocalDate today = LocalDate.now();
        File log = new File(options.docPath + today.getYear() + "_" + today.getMonthValue() + "_"
                + today.getDayOfMonth() + ".log");
        if (log.isFile())
            HostLog.print("log file: " + log.getPath() + " (" + log.length() + " bytes)");
        else
            HostLog.print("log file: " + log.getPath() + " (not written)");
    }

    private static void waitUntil(long deadline) {
        for (long left = deadline - System.nanoTime(); left > 0; left = deadline - System.nanoTime())
            LockSupport.parkNanos(left);
    }

    @Override
    public long uptimeMillis() {
        return System.nanoTime() / 1_000_000L;
    }

    @Override
    public void enterBackground() {
        background = true;
    }

    @Override
    public void enterForeground() {
        background = false;
    }
}
