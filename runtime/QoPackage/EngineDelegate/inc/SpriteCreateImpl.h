#pragma once
// The engine's sprite hook: a name that is not a file but has a record in the
// SpriteMap table is a frame of the atlas that record names; the atlas is
// loaded into the director's frame cache when the frame is first asked for.
// Holds no data. Game thread only (the frame cache and the database are).

#include <engine/SpriteCreateDelegate.h>

class CSpriteCreateImpl final : public engine::SpriteCreateDelegate {
public:
    // The one instance; it lives as long as the process.
    static CSpriteCreateImpl& GetInstance();

    // Null (the engine loads `file` as a texture) when `file` is null, exists
    // as a file, or has no SpriteMap record; otherwise a sprite of the frame
    // named `file` (autoreleased), or null when its atlas has no such frame
    // (the frame cache logs what it could not read).
    engine::Sprite* createSprite(const char* file) override;
};
