package com.velmora.jnitest;

import com.velmora.impt.AnalyticsSdk;
import com.velmora.impt.HostSdk;
import com.velmora.impt.RelayNative;
import com.velmora.impt.UMengAgent;
import java.util.ArrayList;
import java.util.List;

/**
 * The SDK the JNI tests install: records every host call as one ASCII line,
 * name(arg, ...), with texts quoted and every character outside printable
 * ASCII written as a UTF-16 escape (\\uXXXX), longs with an L, floats with
 * an f. On request the next call throws after it is recorded.
 */
public final class HostRecorder implements HostSdk, AnalyticsSdk {
    private static final List<String> calls = new ArrayList<>();
    private static boolean throwNext;

    public static void install() {
        HostRecorder recorder = new HostRecorder();
        RelayNative.setSdk(recorder);
        UMengAgent.setSdk(recorder);
    }

    /** The calls recorded since the last take, one a line. */
    public static synchronized String take() {
        String taken = String.join("\n", calls);
        calls.clear();
        return taken;
    }

    public static synchronized void throwOnNextCall() {
        throwNext = true;
    }

    private static synchronized void record(String name, Object... args) {
        StringBuilder line = new StringBuilder(name).append('(');
        for (int i = 0; i < args.length; ++i) {
            if (i > 0)
                line.append(", ");
            Object arg = args[i];
            if (arg instanceof String)
                quote(line, (String) arg);
            else if (arg instanceof Long)
                line.append(arg).append('L');
            else if (arg instanceof Float)
                line.append(arg).append('f');
            else
                line.append(arg);
        }
        calls.add(line.append(')').toString());
        if (throwNext) {
            throwNext = false;
            throw new IllegalStateException("recorder asked to throw in " + name);
        }
    }

    private static void quote(StringBuilder line, String text) {
        line.append('"');
        for (int i = 0; i < text.length(); ++i) {
            char c = text.charAt(i);
            if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
                line.append(c);
            else
                line.append(String.format("\\u%04x", (int) c));
        }
        line.append('"');
    }

    @Override public void doLogin(String data) { record("doLogin", data); }
    @Override public void doLoginComplete(String data) { record("doLoginComplete", data); }
    @Override public void doLogout() { record("doLogout"); }
    @Override public void doExit() { record("doExit"); }
    @Override public void doProcPay(String data) { record("doProcPay", data); }
    @Override public void doEditFocusChg(String text, int a, int b, int c) { record("doEditFocusChg", text, a, b, c); }
    @Override public void doEditChgPos(int a, int b, int c, int d) { record("doEditChgPos", a, b, c, d); }
    @Override public void doOpenURL(String url) { record("doOpenURL", url); }
    @Override public void doEnterPlatform(String data) { record("doEnterPlatform", data); }
    @Override public void doProcUpdateMemoryInfo(float cpu, int residentKb, int freeKb) {
        record("doProcUpdateMemoryInfo", cpu, residentKb, freeKb);
    }
    @Override public void doProcCheckUpdate(String data) { record("doProcCheckUpdate", data); }
    @Override public void doProcCheckNetwork() { record("doProcCheckNetwork"); }
    @Override public void doProcWeiboShare(String data) { record("doProcWeiboShare", data); }
    @Override public void doProcKeepScreenOn(boolean on) { record("doProcKeepScreenOn", on); }
    @Override public void doInitSdk(String data) { record("doInitSdk", data); }
    @Override public void doCallBoard(String data) { record("doCallBoard", data); }
    @Override public void doSendPlayerInfo(String data) { record("doSendPlayerInfo", data); }
    @Override public void doBindAccount(String data) { record("doBindAccount", data); }
    @Override public void doDelAccount(String data) { record("doDelAccount", data); }
    @Override public void doQueryServerLst(String data) { record("doQueryServerLst", data); }
    @Override public void doCloseCallBoard() { record("doCloseCallBoard"); }
    @Override public void doOpenUrlInRect(String data) { record("doOpenUrlInRect", data); }
    @Override public void doCloseCloseWebPage() { record("doCloseCloseWebPage"); }
    @Override public void doPopAdvert(String data) { record("doPopAdvert", data); }
    @Override public void doCheckSdkFunc(String name) { record("doCheckSdkFunc", name); }
    @Override public void doShareFB(String data) { record("doShareFB", data); }

    @Override public void onEvent(String id) { record("onEvent", id); }
    @Override public void onEvent(String id, String label) { record("onEvent", id, label); }
    @Override public void onEventBegin(String id) { record("onEventBegin", id); }
    @Override public void onEventEnd(String id) { record("onEventEnd", id); }
    @Override public void onEventDuration(String id, long ms) { record("onEventDuration", id, ms); }
    @Override public void onEventDuration(String id, String label, long ms) { record("onEventDuration", id, label, ms); }
    @Override public void onKVEventBegin(String id, String key, String value) { record("onKVEventBegin", id, key, value); }
    @Override public void onKVEventEnd(String id, String key) { record("onKVEventEnd", id, key); }
}
