package com.velmora.impt;

/**
 * The platform SDK behind the runtime's host requests: one method per request
 * of {@link RelayNative}, called on the game thread inside the runtime's call.
 * An implementation answers later through {@link HostReplies}, never from
 * inside the call.
 */
public interface HostSdk {
    void doLogin(String data);

    void doLoginComplete(String data);

    void doLogout();

    void doExit();

    void doProcPay(String data);

    void doEditFocusChg(String text, int a, int b, int c);

    void doEditChgPos(int a, int b, int c, int d);

    void doOpenURL(String url);

    void doEnterPlatform(String data);

    void doProcUpdateMemoryInfo(float cpuPercent, int residentKb, int freeKb);

    void doProcCheckUpdate(String data);

    void doProcCheckNetwork();

    void doProcWeiboShare(String data);

    void doProcKeepScreenOn(boolean on);

    void doInitSdk(String data);

    void doCallBoard(String data);

    void doSendPlayerInfo(String data);

    void doBindAccount(String data);

    void doDelAccount(String data);

    void doQueryServerLst(String data);

    void doCloseCallBoard();

    void doOpenUrlInRect(String data);

    void doCloseCloseWebPage();

    void doPopAdvert(String data);

    void doCheckSdkFunc(String name);

    void doShareFB(String data);
}
