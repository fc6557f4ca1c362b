#include "SpriteCreateImpl.h"

#include "QoFileAccess.h"
#include "SpriteMapLookup.h"

#include <engine/Director.h>
#include <engine/Sprite.h>

CSpriteCreateImpl& CSpriteCreateImpl::GetInstance()
{
    static CSpriteCreateImpl s_instance;
    return s_instance;
}

engine::Sprite* CSpriteCreateImpl::createSprite(const char* file)
{
    // A real file wins over a SpriteMap record of the same name: the engine
    // loads it as a texture.
    if (!file || QoFCheck(file, QOFT_ANY))
        return nullptr;
    StringT plist;
    if (!FindSpriteMapPlist(file, plist))
        return nullptr;
    engine::SpriteFrameCache* frames = engine::Director::getInstance()->getSpriteFrameCache();
    // The atlas is read once; later sprites of it find their frames cached.
    if (!frames->hasSpriteFrame(file))
        frames->addSpriteFramesWithFile(plist);
    return engine::Sprite::createWithSpriteFrame(frames->getSpriteFrameByName(file));
}
