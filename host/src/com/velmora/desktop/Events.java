package com.velmora.desktop;

import com.velmora.engine.EngineNative;
import com.velmora.impt.RelayNative;

/**
 * Turns the words of an events-file line into the host call it stands for.
 * One instance per file: touches share the time of the last touch down, which
 * the platform reports beside each touch.
 */
final class Events {
    private static final int ACTION_DOWN = 0;
    private static final int ACTION_UP = 1;
    private static final int ACTION_MOVE = 2;

    private long downTime;

    HostEvent parse(String name, EventLine line) {
        switch (name) {
        case "touch": return touch(line);
        case "tap": return gesture(line, Gesture.SINGLE_TAP);
        case "doubletap": return gesture(line, Gesture.DOUBLE_TAP);
        case "longpress": return gesture(line, Gesture.LONG_PRESS);
        case "scale": {
            float x = line.number();
            float y = line.number();
            float factor = line.number();
            return host -> com.kz.impt.RelayNative.OnScale(x, y, host.uptimeMillis(), factor);
        }
        case "fling": return fling(line);
        case "login": {
            int code = line.integer();
            String data = line.rest();
            return host -> RelayNative.OnLogin(code, data);
        }
        case "logout": return host -> RelayNative.OnLogout();
        case "keyboard": {
            boolean shown = choice(line.word(), "show", "hide");
            int value = line.integer();
            return host -> RelayNative.OnKeyboardShow(shown, value);
        }
        case "autopatch": {
            int result = line.integer();
            return host -> RelayNative.OnAutoPatch(result);
        }
        case "pay": {
            String data = line.rest();
            return host -> RelayNative.OnPay(data);
        }
        case "indicator":
            if (choice(line.word(), "start", "stop"))
                return host -> RelayNative.StartIndicatorView();
            return host -> RelayNative.StopIndicatorView();
        case "serverlist": {
            String list = line.rest();
            return host -> RelayNative.OnServerLst(list);
        }
        case "closecallboard": return host -> RelayNative.CloseCallboard();
        case "transmit": {
            int a = line.integer();
            int b = line.integer();
            String data = line.rest();
            return host -> RelayNative.Transmit(a, b, data);
        }
        case "fbshare": {
            String result = line.rest();
            return host -> RelayNative.OnFBShareRst(result);
        }
        case "network": {
            int status = line.integer();
            int detail = line.integer();
            return host -> RelayNative.OnNetworkStatusChanged(status, detail);
        }
        case "memorylow": return host -> RelayNative.OnMemoryLow();
        case "sdkstatus": {
            String function = line.word();
            int status = line.integer();
            return host -> RelayNative.SetSdkFuncStatus(function, status);
        }
        case "meminfo": {
            int available = line.integer();
            int used = line.integer();
            float cpu = line.number();
            return host -> RelayNative.OnProcUpdateMemroyInfo(available, used, cpu);
        }
        case "input": {
            String text = line.rest();
            return host -> RelayNative.OnInputString(text);
        }
        case "alphaformat": {
            int totalMb = line.integer();
            int freeMb = line.integer();
            return host -> RelayNative.SetDefaultAlphaPixelFormat(totalMb, freeMb);
        }
        case "log": {
            String text = line.rest();
            return host -> RelayNative.LogMsg(text);
        }
        case "background": return host -> {
            EngineNative.nativeOnPause();
            host.enterBackground();
        };
        case "foreground": return host -> {
            host.enterForeground();
            EngineNative.nativeOnResume();
        };
        default: throw new IllegalArgumentException("unknown event " + name);
        }
    }

    private enum Gesture { SINGLE_TAP, DOUBLE_TAP, LONG_PRESS }

    private HostEvent touch(EventLine line) {
        String kind = line.word();
        int action;
        switch (kind) {
        case "down": action = ACTION_DOWN; break;
        case "up": action = ACTION_UP; break;
        case "move": action = ACTION_MOVE; break;
        default:
            try {
                action = Integer.parseInt(kind);
            } catch (NumberFormatException e) {
                throw new IllegalArgumentException("touch down, up, move or an action code, not " + kind);
            }
        }
        float x = line.number();
        float y = line.number();
        return host -> {
            long now = host.uptimeMillis();
            if (action == ACTION_DOWN)
                downTime = now;
            com.kz.impt.RelayNative.OnTouchEvent(action, x, y, now, downTime);
        };
    }

    // The gesture detector reports a tap with its release, a double tap and a
    // long press with their touch down.
    private static HostEvent gesture(EventLine line, Gesture gesture) {
        float x = line.number();
        float y = line.number();
        return host -> {
            long now = host.uptimeMillis();
            switch (gesture) {
            case SINGLE_TAP: com.kz.impt.RelayNative.OnSingleTap(ACTION_UP, x, y, now, now); break;
            case DOUBLE_TAP: com.kz.impt.RelayNative.OnDoubleTap(ACTION_DOWN, x, y, now, now); break;
            case LONG_PRESS: com.kz.impt.RelayNative.OnLongPress(ACTION_DOWN, x, y, now, now); break;
            }
        };
    }

    private static HostEvent fling(EventLine line) {
        float x1 = line.number();
        float y1 = line.number();
        float x2 = line.number();
        float y2 = line.number();
        float vx = line.number();
        float vy = line.number();
        return host -> {
            long now = host.uptimeMillis();
            com.kz.impt.RelayNative.OnFling(ACTION_DOWN, x1, y1, now, now, ACTION_UP, x2, y2, now, now, vx, vy);
        };
    }

    private static boolean choice(String word, String yes, String no) {
        if (word.equals(yes))
            return true;
        if (word.equals(no))
            return false;
        throw new IllegalArgumentException(yes + " or " + no + ", not " + word);
    }
}
