/*
 * Makes frames that hold one reference on their texture, taken in create and given back in the
 * destructor. The frame itself comes out autoreleased, so a caller that keeps it must retain it.
 */
#include "engine/SpriteFrame.h"

namespace engine {

SpriteFrame* SpriteFrame::create(
    Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize)
{
    if (!texture)
        return nullptr;
    SpriteFrame* frame = new SpriteFrame();
    texture->retain();
    frame->m_texture = texture;
    frame->m_rect = rect;
    frame->m_rotated = rotated;
    frame->m_offset = offset;
    frame->m_originalSize = originalSize;
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame()
{
    // A subclass made through the protected constructor may hold none.
    if (m_texture)
        m_texture->release();
}

} // namespace engine
