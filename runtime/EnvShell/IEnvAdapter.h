#pragma once
// The platform adapter: what the host-facing relay asks of the environment
// root. One implementation (CEnvRoot), one process-wide instance. Game thread only.

#include "StringT.h"

#include <cstdint>

class QoEvtFunc;
class ITouchEventListener;
class IRelayEventListener;

// Key and text input from the host. Game thread only.
class IInputEventListener {
public:
    virtual bool OnKeyDown(uint32_t uKey) = 0;
    virtual bool OnKeyUp(uint32_t uKey) = 0;
    virtual bool OnChar(uint8_t ucChar) = 0;
    virtual bool OnTextChanged(const StringT& strText) = 0;
    virtual bool IsHaveInputTarget() = 0;
    virtual ~IInputEventListener() { }
};

class IEnvAdapter {
public:
    // The environment record OnInit boots from: filled from the window and the
    // host values at launch, from the system variables at a reload.
    struct EnvInfo {
        int32_t nScreenWidth = 0;
        int32_t nScreenHeight = 0;
        StringT strResPath;
        StringT strDocPath; // ends with a separator
        StringT strDeviceName;
        int32_t nVersion = 0;
        StringT strUniqueId;
        StringT strVersionName;
        StringT strOperatorPath;
        StringT strPkgIdentifier;
        StringT strIdfa;
    };

    // Creates the managers in boot order; false at the first failing step
    // (check line written), leaving what was created in place.
    virtual bool OnInit(const EnvInfo& rInfo) = 0;
    // Releases the managers in teardown order, each only if present.
    virtual void OnDestroy() = 0;
    // One process step.
    virtual void OnProcess() = 0;
    virtual void OnRender() = 0;
    virtual void OnMemoryLow(int nLevel) = 0;
    virtual void UpdateMemoryInfo(
        uint32_t uUsed, uint32_t uVirtual, uint32_t uAvailable, int nWarningLev, float fCpuUsage)
        = 0;
    virtual void OnResize(int nWidth, int nHeight) = 0;
    virtual void ChangeGameViewSize(int nWidth, int nHeight) = 0;
    virtual void RegisterReflectEvent(int nEventId, const QoEvtFunc& handler) = 0;
    // Milliseconds between draws.
    virtual int GetFrameInterval() = 0;
    // Process steps per second.
    virtual int GetProcessFrameRate() = 0;
    virtual void OnNetworkStatusChanged(int nStatus, int nDetail) = 0;
    virtual void OnApplicationEnterBackground() = 0;
    virtual void OnApplicationEnterForeground() = 0;
    virtual void OnSetSdkFuncStatus(const StringT& strFunc, int nStatus) = 0;
    virtual ITouchEventListener* GetTouchEvtListener() = 0;
    virtual IInputEventListener* GetInputEvtListener() = 0;
    virtual IRelayEventListener* GetRelayEvtListener() = 0;
    virtual ~IEnvAdapter() { }

    // Creates the root through the tracker; false when it exists already or
    // the allocation fails.
    static bool CreateInstance();
    // The root, or null.
    static IEnvAdapter* GetInstance();
    // Destroys the root and releases its memory; none: nothing.
    static void ReleaseInstance();
};
