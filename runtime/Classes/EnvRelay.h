#pragma once
// The host-facing facade: boots the runtime (tracker, root, host callbacks),
// forwards per-frame, lifecycle and host-event calls to the root and tears it
// down. Stateless; one instance for the whole process. Game thread only.

#include "IEnvAdapter.h"

#include <cstdint>

class QoRelayEvtArgs;

class CEnvRelay {
public:
    // The relay, created with plain new on first use and never destroyed; null
    // only when that creation fails.
    static CEnvRelay* GetInstance();

    // Creates the tracker "EnvAndroid", then the root, boots it and registers
    // the host callbacks. A failing step writes its check line and answers
    // false; what was created before stays in place.
    bool InitEngine(const IEnvAdapter::EnvInfo& objEnvInfo);
    // Root teardown, root release, leak report, tracker release.
    void DestroyEngine();

    // The operations below, GetProcessFrameRate aside, need the root: without
    // it the check line "NULL != &IEnvAdapter::GetInstance()" is written and
    // nothing happens.
    void Process();
    void Render();
    void Resize(int nWidth, int nHeight);
    // The root's frame interval, or 0 without a root.
    int GetFrameInterval();
    // Always 60: the root is not asked.
    int GetProcessFrameRate() { return 60; }

    // Host events queued for the next process step (relay event id, first,
    // second parameter, text).
    void OnLogin(int nCode, const StringT& strData); // 1, code, 0, data
    void OnLogout(); // 2
    void OnkeyboardShow(bool bShown, int nValue); // 3, shown 0/1, value
    void OnAutoPatch(int nResult); // 4, result
    void OnPay(const StringT& strData); // 5, 0, 0, data
    void SetDeviceToken(int nState, const StringT& strToken); // 6, state, 0, token
    void StartIndicatorView(); // 7
    void StopIndicatorView(); // 8
    void OnServerLst(const StringT& strList); // 9, 0, 0, list
    void CloseCallboard(); // 12
    void Transmit(int nFirst, int nSecond, const StringT& strData); // 13, first, second, data
    void OnFBShareRst(const StringT& strResult); // 14, 0, 0, result
    // The root queues 10 / 11.
    void OnApplicationEnterBackground();
    void OnApplicationEnterForeground();

    // Immediate: they reach the root (and through it the scripts) at once.
    void OnNetworkStatusChanged(int nStatus, int nDetail);
    // Memory notice of level 1.
    void OnMemoryLow();
    void SetSdkFuncStatus(const StringT& strFunc, int nStatus);
    void UpdateMemoryInfo(
        uint32_t uUsed, uint32_t uVirtual, uint32_t uAvailable, int nWarningLev, float fCpuUsage);
    // The root's input listener gets the text, then a carriage return.
    void OnInputString(const StringT& strText);
    // Switches the engine's textures with alpha to 16-bit RGBA 4444 when the
    // device has at most `nTotalLimitMB` MB and at least `nFreeMinMB` MB free.
    void InitDefaultAlphaPixelFormat(int nTotalLimitMB, int nFreeMinMB);

    // A touch report for hosts without the Java touch entries: time1 0 is
    // stamped with TimeGetTime. The touch listener's answer; 0 without one.
    int OnTouchEvent(int nAction, float fX, float fY, int64_t lTime1, int64_t lTime2);

private:
    CEnvRelay() = default;
    // The root, or null after writing the check line.
    static IEnvAdapter* Root();
    static void Queue(const QoRelayEvtArgs& rArgs);
};
