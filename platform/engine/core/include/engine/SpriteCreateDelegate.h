#pragma once
// The hook through which a game makes sprites its own way (Sprite::create
// asks it first; Sprite::setCreateDelegate).

namespace engine {

class Sprite;

class SpriteCreateDelegate {
public:
    // A sprite for `file` (autoreleased), or null to let the engine load the
    // file as a texture.
    virtual Sprite* createSprite(const char* file) = 0;

protected:
    // The engine never destroys a delegate: its installer owns it.
    ~SpriteCreateDelegate() = default;
};

} // namespace engine
