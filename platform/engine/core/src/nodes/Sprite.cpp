/*
 * Builds autoreleased sprites from a file, a texture or a sprite frame. File names go first to an
 * optional process-wide delegate, then to the texture cache; frame names go through the frame
 * cache. Each sprite holds its own references, which the destructor gives back.
 */
#include "engine/Sprite.h"

#include "engine/Director.h"

#include <atomic>

namespace engine {

namespace {

// Atomic: a game may install its delegate from another thread than the one
// that makes sprites.
std::atomic<SpriteCreateDelegate*> s_createDelegate { nullptr };

} // namespace

Sprite* Sprite::create(const std::string& file)
{
    if (SpriteCreateDelegate* delegate = s_createDelegate.load()) {
        if (Sprite* sprite = delegate->createSprite(file.c_str()))
            return sprite;
    }
    // A delegate that returns null lands here too; a null texture from the cache then yields a
    // null sprite.
    return createWithTexture(Director::getInstance()->getTextureCache()->addImage(file));
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    if (!texture)
        return nullptr;
    Sprite* sprite = new Sprite();
    texture->retain();
    sprite->m_texture = texture;
    sprite->m_rect = Rect(0, 0, texture->getContentSize().width, texture->getContentSize().height);
    // The pool's next clear releases the sprite once, so a caller that keeps it must retain it.
    sprite->autorelease();
    return sprite;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    if (!frame)
        return nullptr;
    Sprite* sprite = new Sprite();
    frame->retain();
    // The texture is retained apart from the frame because the destructor releases the two
    // separately.
    frame->getTexture()->retain();
    sprite->m_frame = frame;
    sprite->m_texture = frame->getTexture();
    sprite->m_rect = frame->getRect();
    sprite->m_rotated = frame->isRotated();
    sprite->autorelease();
    return sprite;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name)
{
    return createWithSpriteFrame(Director::getInstance()->getSpriteFrameCache()->getSpriteFrameByName(name));
}

void Sprite::setCreateDelegate(SpriteCreateDelegate* delegate)
{
    s_createDelegate.store(delegate);
}

SpriteCreateDelegate* Sprite::getCreateDelegate()
{
    return s_createDelegate.load();
}

Sprite::~Sprite()
{
    // A subclass made through the protected constructor may hold neither.
    if (m_texture)
        m_texture->release();
    if (m_frame)
        m_frame->release();
}

} // namespace engine
