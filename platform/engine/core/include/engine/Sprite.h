#pragma once
// A node that shows a rectangle of a texture, made from a texture, a sprite
// frame, or a file name through the sprite factory. Retains its texture and
// frame.

#include "engine/Node.h"
#include "engine/SpriteCreateDelegate.h"
#include "engine/SpriteFrame.h"

#include <string>

namespace engine {

class Sprite : public Node {
public:
    // The sprite factory: the create delegate's sprite when it gives one,
    // otherwise a sprite of the whole texture of `file` (TextureCache); null
    // when neither gives one. Autoreleased.
    static Sprite* create(const std::string& file);
    // The whole texture; null without one. Autoreleased.
    static Sprite* createWithTexture(Texture2D* texture);
    // The frame's texture and rectangle; null without a frame. Autoreleased.
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // The frame of that name in the director's frame cache, or null.
    static Sprite* createWithSpriteFrameName(const std::string& name);

    // Process-wide; null removes it. Not owned.
    static void setCreateDelegate(SpriteCreateDelegate* delegate);
    static SpriteCreateDelegate* getCreateDelegate();

    Texture2D* getTexture() const { return m_texture; }
    // The shown rectangle of the texture, in pixels.
    const Rect& getTextureRect() const { return m_rect; }
    bool isTextureRectRotated() const { return m_rotated; }
    // The frame it was made from, or null.
    SpriteFrame* getSpriteFrame() const { return m_frame; }

protected:
    Sprite() = default;
    ~Sprite() override;

private:
    Texture2D* m_texture = nullptr;
    SpriteFrame* m_frame = nullptr;
    Rect m_rect;
    bool m_rotated = false;
};

} // namespace engine
