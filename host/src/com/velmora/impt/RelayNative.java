package com.velmora.impt;

import com.velmora.engine.NativeLibrary;

/**
 * The runtime's door to the host, both ways. The native methods report host
 * events to the runtime; the static {@code do...} methods are the runtime's
 * requests, handed to the installed {@link HostSdk}. All of them run on the
 * game thread.
 */
public final class RelayNative {
    static {
        NativeLibrary.load();
    }

    private static volatile HostSdk sdk = new SimulatedSdk();

    private RelayNative() {}

    /** Replaces the SDK the requests go to; null is refused. */
    public static void setSdk(HostSdk replacement) {
        if (replacement == null)
            throw new IllegalArgumentException("no SDK");
        sdk = replacement;
    }

    public static HostSdk getSdk() {
        return sdk;
    }

    // Host events.

    public static native void OnLogin(int code, String data);

    public static native void OnLogout();

    public static native void OnKeyboardShow(boolean shown, int value);

    public static native void OnAutoPatch(int result);

    public static native void OnPay(String data);

    public static native void StartIndicatorView();

    public static native void StopIndicatorView();

    public static native void OnServerLst(String list);

    public static native void CloseCallboard();

    public static native void Transmit(int a, int b, String data);

    public static native void OnFBShareRst(String result);

    public static native void OnNetworkStatusChanged(int status, int detail);

    public static native void OnMemoryLow();

    public static native void SetSdkFuncStatus(String function, int status);

    public static native void OnProcUpdateMemroyInfo(int available, int used, float cpu);

    public static native void OnInputString(String text);

    public static native void SetDefaultAlphaPixelFormat(int totalLimitMb, int freeMinimumMb);

    public static native void LogMsg(String text);

    // Requests of the runtime.

    public static void doLogin(String data) {
        sdk.doLogin(data);
    }

    public static void doLoginComplete(String data) {
        sdk.doLoginComplete(data);
    }

    public static void doLogout() {
        sdk.doLogout();
    }

    public static void doExit() {
        sdk.doExit();
    }

    public static void doProcPay(String data) {
        sdk.doProcPay(data);
    }

    public static void doEditFocusChg(String text, int a, int b, int c) {
        sdk.doEditFocusChg(text, a, b, c);
    }

    public static void doEditChgPos(int a, int b, int c, int d) {
        sdk.doEditChgPos(a, b, c, d);
    }

    public static void doOpenURL(String url) {
        sdk.doOpenURL(url);
    }

    public static void doEnterPlatform(String data) {
        sdk.doEnterPlatform(data);
    }

    public static void doProcUpdateMemoryInfo(float cpuPercent, int residentKb, int freeKb) {
        sdk.doProcUpdateMemoryInfo(cpuPercent, residentKb, freeKb);
    }

    public static void doProcCheckUpdate(String data) {
        sdk.doProcCheckUpdate(data);
    }

    public static void doProcCheckNetwork() {
        sdk.doProcCheckNetwork();
    }

    public static void doProcWeiboShare(String data) {
        sdk.doProcWeiboShare(data);
    }

    public static void doProcKeepScreenOn(boolean on) {
        sdk.doProcKeepScreenOn(on);
    }

    public static void doInitSdk(String data) {
        sdk.doInitSdk(data);
    }

    public static void doCallBoard(String data) {
        sdk.doCallBoard(data);
    }

    public static void doSendPlayerInfo(String data) {
        sdk.doSendPlayerInfo(data);
    }

    public static void doBindAccount(String data) {
        sdk.doBindAccount(data);
    }

    public static void doDelAccount(String data) {
        sdk.doDelAccount(data);
    }

    public static void doQueryServerLst(String data) {
        sdk.doQueryServerLst(data);
    }

    public static void doCloseCallBoard() {
        sdk.doCloseCallBoard();
    }

    public static void doOpenUrlInRect(String data) {
        sdk.doOpenUrlInRect(data);
    }

    public static void doCloseCloseWebPage() {
        sdk.doCloseCloseWebPage();
    }

    public static void doPopAdvert(String data) {
        sdk.doPopAdvert(data);
    }

    public static void doCheckSdkFunc(String name) {
        sdk.doCheckSdkFunc(name);
    }

    public static void doShareFB(String data) {
        sdk.doShareFB(data);
    }
}
