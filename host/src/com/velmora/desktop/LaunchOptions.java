package com.velmora.desktop;

import java.io.File;

/** The launcher's command line. */
final class LaunchOptions {
    static final int FRAMES_PER_SECOND = 60;

    String resPath;
    String docPath;
    String operatorPath = "";
    String packageName = "com.velmora.desktop";
    int version = 1;
    String versionName = "1.0";
    String deviceId = "desktop-0001";
    String deviceName = "Desktop";
    int width = 640;
    int height = 960;
    int frames = 300;
    String eventsFile;
    boolean help;

    static final String USAGE = String.join("\n",
            "usage: java -Dqo.library=LIB -jar qohost.jar --res DIR --doc DIR [options]",
            "",
            "Runs the game like the device host: loads LIB (libqoruntime.so), pushes the",
            "device values, starts the renderer and renders frames at 60 per second on one",
            "thread, delivering the SDK's answers and the events of --events before frames.",
            "",
            "  --res DIR            resource folder (packages, ini/data.ini)",
            "  --doc DIR            writable document folder (log, var/, Patch/); created",
            "  --operator DIR       operator folder (default: none)",
            "  --package NAME       package name (default com.velmora.desktop)",
            "  --version N          package version code (default 1)",
            "  --version-name TEXT  package version name (default 1.0)",
            "  --device-id TEXT     device id (default desktop-0001)",
            "  --device-name TEXT   device model name (default Desktop)",
            "  --width N, --height N  surface size in pixels (default 640 x 960)",
            "  --frames N           host frames to run (default 300)",
            "  --seconds S          or run S seconds (60 frames each)",
            "  --events FILE        host events to deliver, see below",
            "  --help               this text",
            "",
            EventScript.FORMAT,
            "");

    /** Parses the arguments; a bad one throws with the reason. */
    static LaunchOptions parse(String[] args) {
        LaunchOptions options = new LaunchOptions();
        boolean framesGiven = false;
        boolean secondsGiven = false;
        for (int i = 0; i < args.length; ++i) {
            String name = args[i];
            String value = null;
            int equals = name.indexOf('=');
            if (name.startsWith("--") && equals > 0) {
                value = name.substring(equals + 1);
                name = name.substring(0, equals);
            }
            if (name.equals("--help")) {
                options.help = true;
                continue;
            }
            if (value == null) {
                if (i + 1 >= args.length)
                    throw new IllegalArgumentException(name + " needs a value");
                value = args[++i];
            }
            switch (name) {
            case "--res": options.resPath = value; break;
            case "--doc": options.docPath = value; break;
            case "--operator": options.operatorPath = value; break;
            case "--package": options.packageName = value; break;
            case "--version": options.version = number(name, value, Integer.MIN_VALUE); break;
            case "--version-name": options.versionName = value; break;
            case "--device-id": options.deviceId = value; break;
            case "--device-name": options.deviceName = value; break;
            case "--width": options.width = number(name, value, 1); break;
            case "--height": options.height = number(name, value, 1); break;
            case "--frames": options.frames = number(name, value, 1); framesGiven = true; break;
            case "--seconds":
                options.frames = Math.multiplyExact(number(name, value, 1), FRAMES_PER_SECOND);
                secondsGiven = true;
                break;
            case "--events": options.eventsFile = value; break;
            default: throw new IllegalArgumentException("unknown option " + name);
            }
        }
        if (options.help)
            return options;
        if (framesGiven && secondsGiven)
            throw new IllegalArgumentException("give --frames or --seconds, not both");
        if (options.resPath == null || options.docPath == null)
            throw new IllegalArgumentException("--res and --doc are required");
        options.resPath = folder(options.resPath);
        options.docPath = folder(options.docPath);
        if (!options.operatorPath.isEmpty())
            options.operatorPath = folder(options.operatorPath);
        return options;
    }

    private static int number(String name, String value, int minimum) {
        int parsed;
        try {
            parsed = Integer.parseInt(value);
        } catch (NumberFormatException e) {
            throw new IllegalArgumentException(name + ": not a number: " + value);
        }
        if (parsed < minimum)
            throw new IllegalArgumentException(name + " must be at least " + minimum);
        return parsed;
    }

    // The runtime joins names straight onto its folders: absolute, ending with "/".
    private static String folder(String path) {
        String absolute = new File(path).getAbsolutePath();
        return absolute.endsWith(File.separator) ? absolute : absolute + File.separator;
    }
}
