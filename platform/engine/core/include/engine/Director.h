#pragma once
// The director: owns the GL view, the running scene, the scheduler and the
// caches, and draws one frame when asked. Game thread only.

#include "engine/GLView.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"

#include <cstdint>

namespace engine {

enum class Projection { _2D, _3D };

class Director {
public:
    // Created on first use.
    static Director* getInstance();
    // Whether the director exists, without creating it.
    static bool hasInstance();
    // Destroys the director: releases its scene and caches, drains the
    // autorelease pool, deletes its view.
    static void destroyInstance();

    void setProjection(Projection projection) { m_projection = projection; }
    Projection getProjection() const { return m_projection; }
    void setAnimationInterval(double seconds) { m_animationInterval = seconds; }
    double getAnimationInterval() const { return m_animationInterval; }

    // Takes ownership of the view.
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return m_view; }
    // The design resolution once a view has one, else the view's frame size.
    Size getWinSize() const;

    // Retains `scene` and makes it the running scene, releasing the one that
    // ran (with its cleanup). Null is ignored. replaceScene does the same
    // (there are no transitions).
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return m_scene; }

    // One frame: unless paused, a scheduler tick with the animation interval as
    // delta time, then the queued texture loads finish (their callbacks run),
    // then a visit of the running scene. Paused: nothing is ticked or drawn.
    // Paused or not, the autorelease pool is drained last.
    void mainLoop();
    void pause() { m_paused = true; }
    void resume() { m_paused = false; }
    bool isPaused() const { return m_paused; }
    // Frames drawn so far.
    uint64_t getTotalFrames() const { return m_frames; }

    // Empties the texture and sprite-frame caches.
    void purgeCachedData();

    Scheduler* getScheduler() { return &m_scheduler; }
    TextureCache* getTextureCache() { return &m_textures; }
    SpriteFrameCache* getSpriteFrameCache() { return &m_frameCache; }

private:
    Director() = default;
    ~Director();

    Projection m_projection = Projection::_3D;
    double m_animationInterval = 1.0 / 60;
    GLView* m_view = nullptr;
    Scene* m_scene = nullptr;
    bool m_paused = false;
    uint64_t m_frames = 0;
    Scheduler m_scheduler;
    TextureCache m_textures;
    SpriteFrameCache m_frameCache;
};

} // namespace engine
