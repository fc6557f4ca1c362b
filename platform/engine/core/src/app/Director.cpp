#include "engine/Director.h"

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
    delete s_director;
    s_director = nullptr;
}

Director::~Director()
{
    delete m_scene;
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
    if (scene == m_scene)
        return;
    delete m_scene;
    m_scene = scene;
}

void Director::mainLoop()
{
    if (m_paused)
        return;
    m_scheduler.update(static_cast<float>(m_animationInterval));
    m_textures.processAsyncLoads();
    if (m_scene)
        m_scene->visit();
    ++m_frames;
}

void Director::purgeCachedData()
{
    m_textures.removeAllTextures();
    m_frameCache.removeSpriteFrames();
}

} // namespace engine
