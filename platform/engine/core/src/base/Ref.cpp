#include "engine/Ref.h"

#include "engine/AutoreleasePool.h"

#include <atomic>

namespace engine {

namespace {

// Textures may be made on a loader thread, so the count and the hook are
// shared with other threads.
std::atomic<size_t> s_liveCount { 0 };
std::atomic<Ref::DestroyHook> s_destroyHook { nullptr };

} // namespace

Ref::Ref()
{
    s_liveCount.fetch_add(1, std::memory_order_relaxed);
}

Ref::~Ref()
{
    if (DestroyHook hook = s_destroyHook.load())
        hook(this);
    s_liveCount.fetch_sub(1, std::memory_order_relaxed);
}

void Ref::retain()
{
    ++m_references;
}

void Ref::release()
{
    if (--m_references == 0)
        delete this;
}

Ref* Ref::autorelease()
{
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

size_t Ref::getLiveCount()
{
    return s_liveCount.load(std::memory_order_relaxed);
}

void Ref::setDestroyHook(DestroyHook hook)
{
    s_destroyHook.store(hook);
}

} // namespace engine
