#include "engine/Director.h"

#include "engine/AutoreleasePool.h"

namespace engine {

namespace {

// Engine objects live outside the runtime's memory tracker: the director is
// set up before the runtime creates its tracker and outlives its teardown.
Director* s_director = nullptr;

} // namespace

Director* Director::getInstance()
{
    if (!s_director)
        s_director = new Director();
    return s_director;
}

bool Director::hasInstance()
{
    return s_director != nullptr;
}

void Director::destroyInstance()
{
    // The instance stays reachable while it goes: the nodes it destroys
    // unschedule themselves from its scheduler.
    delete s_director;
    s_director = nullptr;
}

Director::~Director()
{
    if (Scene* scene = m_scene) {
        m_scene = nullptr;
        scene->cleanup();
        scene->release();
    }
    // Callbacks and queued loads may hold objects; they go before the drain.
    m_scheduler.unscheduleAll();
    m_textures.unbindAllImageAsync();
    m_textures.removeAllTextures();
    m_frameCache.removeSpriteFrames();
    // A destructor run by a drain may autorelease again.
    AutoreleasePool* pool = AutoreleasePool::getInstance();
    while (pool->getObjectCount() > 0)
        pool->clear();
    delete m_view;
}

void Director::setOpenGLView(GLView* view)
{
    if (view == m_view)
        return;
    delete m_view;
    m_view = view;
}

Size Director::getWinSize() const
{
    if (!m_view)
        return Size();
    const Size& design = m_view->getDesignResolutionSize();
    if (design.width > 0 && design.height > 0)
        return design;
    return m_view->getFrameSize();
}

void Director::runWithScene(Scene* scene)
{
    if (!scene || scene == m_scene)
        return;
    scene->retain();
    Scene* previous = m_scene;
    m_scene = scene;
    if (previous) {
        previous->cleanup();
        previous->release();
    }
}

void Director::replaceScene(Scene* scene)
{
    runWithScene(scene);
}

void Director::mainLoop()
{
    if (!m_paused) {
        m_scheduler.update(static_cast<float>(m_animationInterval));
        m_textures.processAsyncLoads();
        if (Scene* scene = m_scene) {
            // Held through its visit, which may replace it.
            scene->retain();
            scene->visit();
            scene->release();
        }
        ++m_frames;
    }
    AutoreleasePool::getInstance()->clear();
}

void Director::purgeCachedData()
{
    m_textures.removeAllTextures();
    m_frameCache.removeSpriteFrames();
}

} // namespace engine
