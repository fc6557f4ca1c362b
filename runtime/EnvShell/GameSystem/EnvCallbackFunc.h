#pragma once
// The host callbacks: one reflect-event handler per request the scripts can
// make of the Java host, each calling a static method of
// com/velmora/impt/RelayNative. A handler answers 1 when the host method ran,
// 0 when the record is of the wrong kind (assertion line), when the host lacks
// the class or method, or when the method threw. Game thread only.

#include <cstdint>

class IEnvAdapter;
class QoEvtArgs;

class CEnvCallbackFunc {
public:
    // Registers every handler with the root's reflect events: 15 first, then
    // 1 to 14, then 16 to 26. False without a root.
    static bool Init();
    // The same with the given adapter.
    static bool Init(IEnvAdapter& rAdapter);

    static int32_t OnProcLogin(QoEvtArgs& rArgs); // 1 doLogin(text)
    static int32_t OnProcLoginComplete(QoEvtArgs& rArgs); // 2 doLoginComplete(text)
    static int32_t OnProcLogout(QoEvtArgs& rArgs); // 3 doLogout()
    static int32_t OnProcExit(QoEvtArgs& rArgs); // 4 doExit()
    static int32_t OnProcPay(QoEvtArgs& rArgs); // 5 doProcPay(text)
    static int32_t OnProcFoucsChg(QoEvtArgs& rArgs); // 6 doEditFocusChg(text, second, first, third)
    static int32_t OnProcEditChgPos(QoEvtArgs& rArgs); // 7 doEditChgPos(first .. fourth)
    static int32_t OnProcOpenURL(QoEvtArgs& rArgs); // 8 doOpenURL(text)
    static int32_t OnProcEnterPlatform(QoEvtArgs& rArgs); // 9 doEnterPlatform(text)
    static int32_t OnProcUpdateMemInfo(QoEvtArgs& rArgs); // 10 doProcUpdateMemoryInfo(cpu %, rss KB, free KB)
    static int32_t OnProcCheckUpdate(QoEvtArgs& rArgs); // 11 doProcCheckUpdate(text)
    static int32_t OnProcCheckNetwork(QoEvtArgs& rArgs); // 12 doProcCheckNetwork()
    static int32_t OnProcWeiboShare(QoEvtArgs& rArgs); // 13 doProcWeiboShare(text)
    static int32_t OnProcKeepScreenOn(QoEvtArgs& rArgs); // 14 doProcKeepScreenOn(first != 0)
    static int32_t OnProcInitSdk(QoEvtArgs& rArgs); // 15 doInitSdk(text)
    static int32_t OnProcCallBoard(QoEvtArgs& rArgs); // 16 doCallBoard(text)
    static int32_t OnProcSendPlayerInfo(QoEvtArgs& rArgs); // 17 doSendPlayerInfo(text)
    static int32_t OnProcBindAccount(QoEvtArgs& rArgs); // 18 doBindAccount(text)
    static int32_t OnProcDelAccount(QoEvtArgs& rArgs); // 19 doDelAccount(text)
    static int32_t OnProcQueryServerLst(QoEvtArgs& rArgs); // 20 doQueryServerLst(text)
    static int32_t OnProcCloseCallboard(QoEvtArgs& rArgs); // 21 doCloseCallBoard()
    static int32_t OnProcOpenUrlInRect(QoEvtArgs& rArgs); // 22 doOpenUrlInRect(text)
    static int32_t OnProcCloseWebPage(QoEvtArgs& rArgs); // 23 doCloseCloseWebPage()
    static int32_t OnProcPopAdvert(QoEvtArgs& rArgs); // 24 doPopAdvert(text)
    static int32_t OnProcCheckSdkFunc(QoEvtArgs& rArgs); // 25 doCheckSdkFunc(text)
    static int32_t OnProcShareFB(QoEvtArgs& rArgs); // 26 doShareFB(text)
};
