/*
 * Turns PNG bytes into an autoreleased texture and keeps the process-wide default alpha format.
 * Changing that default affects only textures made afterwards, as each one records the format at
 * its creation.
 */
#include "engine/Texture2D.h"

#include "engine/Log.h"
#include "engine/PngImage.h"

#include <new>

namespace engine {

namespace {

Texture2D::PixelFormat s_defaultAlphaFormat = Texture2D::PixelFormat::RGBA8888;

} // namespace

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format)
{
    s_defaultAlphaFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat()
{
    return s_defaultAlphaFormat;
}

Texture2D* Texture2D::createWithPngData(const unsigned char* data, size_t size, const std::string& name)
{
    PngImage image;
    std::string error;
    // `name` serves the log and labels the texture; it plays no part in decoding.
    if (!DecodePng(data, size, image, error)) {
        Log("Texture2D: cannot decode '%s': %s", name.c_str(), error.c_str());
        return nullptr;
    }
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        Log("Texture2D: cannot decode '%s': %s", name.c_str(), "no memory for the texture");
        return nullptr;
    }
    // Every decoded image carries an alpha channel, so the alpha format applies.
    texture->m_width = static_cast<int>(image.width);
    texture->m_height = static_cast<int>(image.height);
    // Takes over the decoded buffer without copying it; the pixels are not converted to the format
    // recorded next.
    texture->m_pixels.swap(image.rgba);
    texture->m_format = s_defaultAlphaFormat;
    texture->m_name = name;
    texture->autorelease();
    return texture;
}

} // namespace engine
