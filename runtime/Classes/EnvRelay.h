#pragma once
// The host-facing facade: boots the runtime (tracker, root, host callbacks),
// forwards per-frame and lifecycle calls to the root and tears it down.
// Stateless; one instance for the whole process. Game thread only.

#include "IEnvAdapter.h"

class CEnvRelay {
public:
    // The relay, created with plain new on first use and never destroyed; null
    // only when that creation fails.
    static CEnvRelay* GetInstance();

    // Creates the tracker "EnvAndroid", then the root, and boots it. A failing
    // step writes its check line and answers false; what was created before
    // stays in place.
    bool InitEngine(const IEnvAdapter::EnvInfo& objEnvInfo);
    // Root teardown, root release, leak report, tracker release.
    void DestroyEngine();

    // Forwarded to the root; without it the check line
    // "NULL != &IEnvAdapter::GetInstance()" is written and nothing happens.
    void Process();
    void Render();
    void Resize(int nWidth, int nHeight);
    // The root's frame interval, or 0 without a root.
    int GetFrameInterval();
    // Always 60: the root is not asked.
    int GetProcessFrameRate() { return 60; }

    void OnApplicationEnterBackground();
    void OnApplicationEnterForeground();

private:
    CEnvRelay() = default;
    // The root, or null after writing the check line.
    static IEnvAdapter* Root();
};
