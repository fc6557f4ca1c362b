#pragma once
// The engine's application object, extended with frame pacing: on every frame
// the host renders it runs at most one process step (every 16 ms) and lets the
// engine draw at most once per frame interval, and only after a process step.
// Game thread only.

#include <cstdint>
#include <engine/Application.h>
#include <engine/GLView.h>

class AppShell : public engine::Application {
public:
    // `pView` is the GL view the renderer sized; the launch hands it to the
    // director, which owns it from then on (until then the shell does).
    explicit AppShell(engine::GLView* pView);
    ~AppShell() override;
    AppShell(const AppShell&) = delete;
    AppShell& operator=(const AppShell&) = delete;

    // Sets up the director and boots the runtime through the relay. Answers
    // whether the boot succeeded; after a failure the frame step does nothing.
    bool applicationDidFinishLaunching() override;
    // Pause / resume the director and the background music and tell the scripts.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Once per rendered frame (the time argument is ignored). Answers whether
    // the engine drew a frame.
    bool FrameStep(float fDelta);

    int32_t GetLastProcessTick() const { return m_nLastProcessTick; }
    int32_t GetLastRenderTick() const { return m_nLastRenderTick; }
    bool IsProcessedSinceDraw() const { return m_bProcessed; }
    bool IsLaunched() const { return m_bLaunched; }

private:
    bool PaceFrame();

    int32_t m_nLastProcessTick = 0;
    int32_t m_nLastRenderTick = 0;
    bool m_bProcessed = false;
    bool m_bLaunched = false;
    engine::GLView* m_pView;
};
