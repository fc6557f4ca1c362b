#pragma once
// Texture settings shared by every texture the engine creates.

namespace engine {

class Texture2D {
public:
    enum class PixelFormat {
        RGBA8888, // 32 bits, 8 per channel
        RGBA4444, // 16 bits, 4 per channel
    };

    // The format new textures with an alpha channel are created in; RGBA8888
    // until set. Game thread only.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();
};

} // namespace engine
