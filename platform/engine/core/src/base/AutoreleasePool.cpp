#include "engine/AutoreleasePool.h"

#include "engine/Ref.h"

#include <algorithm>

namespace engine {

AutoreleasePool* AutoreleasePool::getInstance()
{
    static AutoreleasePool pool;
    return &pool;
}

void AutoreleasePool::addObject(Ref* object)
{
    if (object)
        m_objects.push_back(object);
}

void AutoreleasePool::clear()
{
    // The batch is taken out first: a destructor run by a release may
    // autorelease, and that object belongs to the next drain.
    std::vector<Ref*> batch;
    batch.swap(m_objects);
    for (Ref* object : batch)
        object->release();
}

bool AutoreleasePool::contains(const Ref* object) const
{
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

} // namespace engine
