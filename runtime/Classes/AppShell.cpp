#include "AppShell.h"

#include "EnvRelay.h"
#include "QoTime.h"

#include <engine/Audio.h>
#include <engine/Director.h>
#include <engine/FileUtils.h>
#include <engine/HostValues.h>

namespace {

// Below 16 process steps a second the step runs every 62 ms.
uint32_t ProcessInterval(int nRate)
{
    return nRate <= 15 ? 62u : static_cast<uint32_t>(1000 / nRate);
}

// Frame intervals below 16 ms (render rates above 62) act as 16 ms.
uint32_t RenderInterval(int nInterval)
{
    return nInterval > 15 ? static_cast<uint32_t>(nInterval) : 16u;
}

// Whether a whole interval has passed since `tick`; if so `next` is `tick`
// moved forward by every whole interval elapsed until `now`, so missed
// intervals are skipped, not replayed. Ticks hold the clock's milliseconds and
// the difference is taken modulo 2^32, which keeps pacing right across the
// clock's wrap after about 49.7 days.
bool Due(int32_t tick, uint32_t now, uint32_t interval, int32_t& next)
{
    const uint32_t elapsed = now - static_cast<uint32_t>(tick);
    if (elapsed < interval)
        return false;
    next = static_cast<int32_t>(static_cast<uint32_t>(tick) + interval * (elapsed / interval));
    return true;
}

} // namespace

AppShell::AppShell(engine::GLView* pView)
    : m_pView(pView)
{
}

AppShell::~AppShell()
{
    delete m_pView;
}

bool AppShell::applicationDidFinishLaunching()
{
    if (!engine::Director::hasInstance())
        return false;
    engine::Director* director = engine::Director::getInstance();
    director->setProjection(engine::Projection::_2D);
    director->setAnimationInterval(1.0 / 60);
    engine::FileUtils::getInstance()->setPopupNotify(false);
    director->setOpenGLView(m_pView);
    m_pView = nullptr;
    if (engine::GLView* view = director->getOpenGLView())
        view->setDesignResolutionSize(640, 960, engine::ResolutionPolicy::NO_BORDER);
    director->runWithScene(engine::Scene::create());

    const engine::Size winSize = director->getWinSize();
    const engine::HostValues& host = engine::GetHostValues();
    IEnvAdapter::EnvInfo info;
    info.nScreenWidth = static_cast<int32_t>(winSize.width);
    info.nScreenHeight = static_cast<int32_t>(winSize.height);
    info.strResPath = host.externalAssetPath;
    info.strDocPath = host.externalDocPath;
    info.strDeviceName = host.deviceName;
    info.nVersion = host.packageVersion;
    info.strUniqueId = host.deviceId;
    info.strVersionName = host.packageVersionName;
    info.strOperatorPath = host.externalOperatorPath;
    info.strPkgIdentifier = host.packageName;

    CEnvRelay* relay = CEnvRelay::GetInstance();
    if (!relay || !relay->InitEngine(info))
        return false;
    m_bLaunched = true;
    // The first process step delivers these: autopatch 0 starts the scripts,
    // then the device id reaches them (untrimmed).
    relay->OnAutoPatch(0);
    relay->SetDeviceToken(1, host.deviceId);
    return true;
}

void AppShell::applicationDidEnterBackground()
{
    engine::Director::getInstance()->pause();
    engine::SimpleAudioEngine::getInstance()->pauseBackgroundMusic();
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->OnApplicationEnterBackground();
}

void AppShell::applicationWillEnterForeground()
{
    engine::Director::getInstance()->resume();
    engine::SimpleAudioEngine::getInstance()->resumeBackgroundMusic();
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->OnApplicationEnterForeground();
}

bool AppShell::FrameStep(float)
{
    if (!m_bLaunched || !CEnvRelay::GetInstance())
        return false;
    // Whatever a frame throws ends that frame only; the next starts afresh.
    try {
        return PaceFrame();
    } catch (...) {
        return false;
    }
}

bool AppShell::PaceFrame()
{
    CEnvRelay* relay = CEnvRelay::GetInstance();
    int32_t nextProcessTick = 0;
    if (Due(m_nLastProcessTick, TimeGetTime(), ProcessInterval(relay->GetProcessFrameRate()),
            nextProcessTick)) {
        relay->Process();
        m_nLastProcessTick = nextProcessTick;
        m_bProcessed = true;
    }
    // A draw always follows at least one process step.
    if (!m_bProcessed)
        return false;
    int32_t nextRenderTick = 0;
    if (!Due(m_nLastRenderTick, TimeGetTime(), RenderInterval(relay->GetFrameInterval()), nextRenderTick))
        return false;
    engine::Director::getInstance()->mainLoop();
    m_nLastRenderTick = nextRenderTick;
    m_bProcessed = false;
    return true;
}
