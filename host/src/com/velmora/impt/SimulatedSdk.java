package com.velmora.impt;

/**
 * The SDK of a desktop run: every request and analytics call is written as a
 * "host: ..." line, and the requests a real platform SDK answers get an answer
 * on the next frame (login, logout, payment, memory report, network check,
 * SDK function check). An exit request goes to the exit hook.
 */
public class SimulatedSdk implements HostSdk, AnalyticsSdk {
    /** Login data of the simulated account. */
    public static final String LOGIN_DATA = "desktop-user";
    /** The network state of a desktop: unmetered, reported as NETWORK_WIFI. */
    public static final int NETWORK_WIFI = 1;

    private final Runnable exitHook;

    public SimulatedSdk() {
        this(() -> {});
    }

    public SimulatedSdk(Runnable exitHook) {
        this.exitHook = exitHook;
    }

    private static void reply(String name, Runnable call, Object... args) {
        HostReplies.post(() -> {
            HostLog.call("-> " + name, args);
            call.run();
        });
    }

    @Override
    public void doLogin(String data) {
        HostLog.call("doLogin", data);
        reply("OnLogin", () -> RelayNative.OnLogin(0, LOGIN_DATA), 0, LOGIN_DATA);
    }

    @Override
    public void doLoginComplete(String data) {
        HostLog.call("doLoginComplete", data);
    }

    @Override
    public void doLogout() {
        HostLog.call("doLogout");
        reply("OnLogout", RelayNative::OnLogout);
    }

    @Override
    public void doExit() {
        HostLog.call("doExit");
        exitHook.run();
    }

    @Override
    public void doProcPay(String data) {
        HostLog.call("doProcPay", data);
        reply("OnPay", () -> RelayNative.OnPay(data), data);
    }

    @Override
    public void doEditFocusChg(String text, int a, int b, int c) {
        HostLog.call("doEditFocusChg", text, a, b, c);
    }

    @Override
    public void doEditChgPos(int a, int b, int c, int d) {
        HostLog.call("doEditChgPos", a, b, c, d);
    }

    @Override
    public void doOpenURL(String url) {
        HostLog.call("doOpenURL", url);
    }

    @Override
    public void doEnterPlatform(String data) {
        HostLog.call("doEnterPlatform", data);
    }

    @Override
    public void doProcUpdateMemoryInfo(float cpuPercent, int residentKb, int freeKb) {
        HostLog.call("doProcUpdateMemoryInfo", cpuPercent, residentKb, freeKb);
        reply("OnProcUpdateMemroyInfo", () -> RelayNative.OnProcUpdateMemroyInfo(freeKb, residentKb, cpuPercent),
                freeKb, residentKb, cpuPercent);
    }

    @Override
    public void doProcCheckUpdate(String data) {
        HostLog.call("doProcCheckUpdate", data);
    }

    @Override
    public void doProcCheckNetwork() {
        HostLog.call("doProcCheckNetwork");
        reply("OnNetworkStatusChanged", () -> RelayNative.OnNetworkStatusChanged(NETWORK_WIFI, 0), NETWORK_WIFI, 0);
    }

    @Override
    public void doProcWeiboShare(String data) {
        HostLog.call("doProcWeiboShare", data);
    }

    @Override
    public void doProcKeepScreenOn(boolean on) {
        HostLog.call("doProcKeepScreenOn", on);
    }

    @Override
    public void doInitSdk(String data) {
        HostLog.call("doInitSdk", data);
    }

    @Override
    public void doCallBoard(String data) {
        HostLog.call("doCallBoard", data);
    }

    @Override
    public void doSendPlayerInfo(String data) {
        HostLog.call("doSendPlayerInfo", data);
    }

    @Override
    public void doBindAccount(String data) {
        HostLog.call("doBindAccount", data);
    }

    @Override
    public void doDelAccount(String data) {
        HostLog.call("doDelAccount", data);
    }

    @Override
    public void doQueryServerLst(String data) {
        HostLog.call("doQueryServerLst", data);
    }

    @Override
    public void doCloseCallBoard() {
        HostLog.call("doCloseCallBoard");
    }

    @Override
    public void doOpenUrlInRect(String data) {
        HostLog.call("doOpenUrlInRect", data);
    }

    @Override
    public void doCloseCloseWebPage() {
        HostLog.call("doCloseCloseWebPage");
    }

    @Override
    public void doPopAdvert(String data) {
        HostLog.call("doPopAdvert", data);
    }

    @Override
    public void doCheckSdkFunc(String name) {
        HostLog.call("doCheckSdkFunc", name);
        reply("SetSdkFuncStatus", () -> RelayNative.SetSdkFuncStatus(name, 0), name, 0);
    }

    @Override
    public void doShareFB(String data) {
        HostLog.call("doShareFB", data);
    }

    @Override
    public void onEvent(String eventId) {
        HostLog.call("onEvent", eventId);
    }

    @Override
    public void onEvent(String eventId, String label) {
        HostLog.call("onEvent", eventId, label);
    }

    @Override
    public void onEventBegin(String eventId) {
        HostLog.call("onEventBegin", eventId);
    }

    @Override
    public void onEventEnd(String eventId) {
        HostLog.call("onEventEnd", eventId);
    }

    @Override
    public void onEventDuration(String eventId, long milliseconds) {
        HostLog.call("onEventDuration", eventId, milliseconds);
    }

    @Override
    public void onEventDuration(String eventId, String label, long milliseconds) {
        HostLog.call("onEventDuration", eventId, label, milliseconds);
    }

    @Override
    public void onKVEventBegin(String eventId, String key, String value) {
        HostLog.call("onKVEventBegin", eventId, key, value);
    }

    @Override
    public void onKVEventEnd(String eventId, String key) {
        HostLog.call("onKVEventEnd", eventId, key);
    }
}
