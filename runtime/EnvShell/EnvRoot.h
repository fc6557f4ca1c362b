#pragma once
// The environment root: creates every framework manager in a fixed order,
// runs the per-frame process step, rebuilds everything when a script asks for
// a reload and releases the managers in a fixed order. Game thread only.

#include "CalcuSpeed.h"
#include "EnvBootTable.h"
#include "GameMisc/TouchEvent.h"
#include "IEnvAdapter.h"
#include "QoOpteEvtArgs.h"
#include "TSingleton.h"

#include <cstdint>
#include <vector>

class CEnvRoot : public IEnvAdapter, public IInputEventListener, public TSingleton<CEnvRoot> {
public:
    // One step of the runtime's lifecycle. GetEnvSteps lists them phase by
    // phase in the order they run, from the boot table (EnvBootTable.h) that
    // also runs the boot and the teardown.
    using EnvStep = EnvBootStep;
    static const std::vector<EnvStep>& GetEnvSteps();

    CEnvRoot();
    ~CEnvRoot() override;
    CEnvRoot(const CEnvRoot&) = delete;
    CEnvRoot& operator=(const CEnvRoot&) = delete;

    bool OnInit(const EnvInfo& rInfo) override;
    void OnDestroy() override;
    void OnProcess() override;
    void OnRender() override { }
    // Script host's memory notice.
    void OnMemoryLow(int nLevel) override;
    // Stores the five values as CQoUtil's current memory record.
    void UpdateMemoryInfo(
        uint32_t uUsed, uint32_t uVirtual, uint32_t uAvailable, int nWarningLev, float fCpuUsage) override;
    void OnResize(int, int) override { }
    void ChangeGameViewSize(int nWidth, int nHeight) override;
    void RegisterReflectEvent(int nEventId, const QoEvtFunc& handler) override;
    int GetFrameInterval() override { return m_nFrameInterval; }
    int GetProcessFrameRate() override { return m_nProcessFrameRate; }
    void OnNetworkStatusChanged(int nStatus, int nDetail) override;
    // Queue relay events 10 / 11 for the scripts.
    void OnApplicationEnterBackground() override;
    void OnApplicationEnterForeground() override;
    void OnSetSdkFuncStatus(const StringT& strFunc, int nStatus) override;
    ITouchEventListener* GetTouchEvtListener() override { return &m_touchEvent; }
    IInputEventListener* GetInputEvtListener() override { return this; }
    // The relay-event queue (assertion line when it is missing).
    IRelayEventListener* GetRelayEvtListener() override;

    // Key 41 switches the script console; every key is accepted.
    bool OnKeyDown(uint32_t uKey) override;
    bool OnKeyUp(uint32_t) override { return true; }
    // Text typed in the host's input box is accepted and dropped.
    bool OnChar(uint8_t) override { return true; }
    bool OnTextChanged(const StringT&) override { return true; }
    bool IsHaveInputTarget() override { return false; }

    // Sets the frame interval and process rate from the System table's first
    // record: interval 1000 / max render rate (1000 when the rate is 0), process
    // rate as given (1 when 0). The boot calls it with the System table's
    // values; it is also the seam through which tests set the root's frame
    // interval.
    void ApplySystemFrameRates(uint8_t ucMaxRenderFrameRate, uint8_t ucProcessFrameRate);

    // A touch's host time as the speed calculator takes it: milliseconds
    // modulo 2^32 (0 for times beyond 64 bits).
    static uint32_t TouchTimeMs(double dTime);
    // The operate event a touch becomes, before the speed calculator sees it:
    // type 12 press (action 0), 11 move (2), 13 release (1), 0 otherwise; the
    // position truncated toward zero (saturated to 32 bits, NaN 0); speeds 0.
    static QoOpteEvtArgs OperateEvent(const MOTION_EVENT& rEvent);

    // The reload runs at the start of the next process step.
    void SetReloadAll() { m_bReloading = true; }
    bool IsReloading() const { return m_bReloading; }
    bool IsDevMode() const { return false; }
    const StringT& GetUniqueId() const { return m_strUniqueId; }
    const StringT& GetVersionName() const { return m_strVersionName; }
    const StringT& GetIdfa() const { return m_strIdfa; }

private:
    bool CreateManagers(const EnvInfo& rInfo, const StringT& strPatchPath);
    void OnProcessOperate();
    EnvInfo StoredEnvInfo() const;
    void ReloadAll();

    CTouchEvent m_touchEvent;
    CCalcuSpeed m_calcuSpeed;
    bool m_bReloading = false;
    StringT m_strUniqueId;
    StringT m_strVersionName;
    int32_t m_nFrameInterval = 16;
    int32_t m_nProcessFrameRate = 60;
    StringT m_strIdfa;
};
