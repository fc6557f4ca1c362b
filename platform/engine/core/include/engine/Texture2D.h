#pragma once
// A decoded texture: RGBA pixels with 8 bits per channel, its size, and the
// pixel format the GPU copy would take (the default alpha format when the
// texture was made).

#include "engine/Geometry.h"
#include "engine/Ref.h"

#include <string>
#include <vector>

namespace engine {

class Texture2D : public Ref {
public:
    enum class PixelFormat {
        RGBA8888, // 32 bits, 8 per channel
        RGBA4444, // 16 bits, 4 per channel
    };

    // The format new textures with an alpha channel are created in; RGBA8888
    // until set. Game thread only.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    // A texture decoded from PNG bytes, autoreleased; null for a damaged PNG
    // or one above 4096 pixels on a side, with one engine log line naming
    // `name` (the file the bytes came from).
    static Texture2D* createWithPngData(const unsigned char* data, size_t size, const std::string& name);

    int getPixelsWide() const { return m_width; }
    int getPixelsHigh() const { return m_height; }
    Size getContentSize() const { return Size(static_cast<float>(m_width), static_cast<float>(m_height)); }
    // width * height * 4 bytes, rows top to bottom.
    const std::vector<unsigned char>& getPixels() const { return m_pixels; }
    PixelFormat getPixelFormat() const { return m_format; }
    const std::string& getName() const { return m_name; }

protected:
    Texture2D() = default;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<unsigned char> m_pixels;
    PixelFormat m_format = PixelFormat::RGBA8888;
    std::string m_name;
};

} // namespace engine
