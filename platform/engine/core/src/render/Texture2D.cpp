#include "engine/Texture2D.h"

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

} // namespace engine
