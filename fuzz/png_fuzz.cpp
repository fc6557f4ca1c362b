// Any bytes given to the engine's texture loader: it answers a texture whose
// pixels are what the PNG decoder gives, within the size limit, or null; it
// never reads outside the input. Each input is also tried with the CRC of
// every chunk made right, so mutations get past the checksums into the
// chunks' content.
#include "FuzzRuntime.h"
#include "engine/AutoreleasePool.h"
#include "engine/PngImage.h"
#include "engine/Texture2D.h"

#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void Load(const uint8_t* data, size_t size)
{
    engine::PngImage image;
    std::string error;
    const bool decoded = engine::DecodePng(data, size, image, error);
    Require(decoded == error.empty());
    if (decoded) {
        Require(image.width >= 1 && image.width <= engine::kMaxTextureSide);
        Require(image.height >= 1 && image.height <= engine::kMaxTextureSide);
        Require(image.rgba.size() == static_cast<size_t>(image.width) * image.height * 4);
    } else {
        Require(image.width == 0 && image.height == 0 && image.rgba.empty());
    }
    engine::Texture2D* texture = engine::Texture2D::createWithPngData(data, size, "fuzz.png");
    Require((texture != nullptr) == decoded);
    if (texture) {
        Require(texture->getPixelsWide() == static_cast<int>(image.width));
        Require(texture->getPixelsHigh() == static_cast<int>(image.height));
        Require(texture->getPixels() == image.rgba);
    }
    engine::AutoreleasePool::getInstance()->clear();
}

// The input with each whole chunk's CRC recomputed; false when nothing changed.
bool FixCrcs(const uint8_t* data, size_t size, std::vector<uint8_t>& fixed)
{
    fixed.assign(data, data + size);
    bool changed = false;
    size_t at = 8;
    while (size >= 12 && at <= size - 12) {
        const uint32_t length = static_cast<uint32_t>(data[at]) << 24
            | static_cast<uint32_t>(data[at + 1]) << 16 | static_cast<uint32_t>(data[at + 2]) << 8
            | data[at + 3];
        if (length > size - 12 - at)
            break;
        const uLong crc = crc32(crc32(0, nullptr, 0), data + at + 4, static_cast<uInt>(length + 4));
        uint8_t* field = fixed.data() + at + 8 + length;
        for (int n = 0; n < 4; ++n) {
            const uint8_t byte = static_cast<uint8_t>(crc >> (24 - 8 * n));
            changed = changed || field[n] != byte;
            field[n] = byte;
        }
        at += 12 + length;
    }
    return changed;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QoFuzzStartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Load(data, size);
    std::vector<uint8_t> fixed;
    if (FixCrcs(data, size, fixed))
        Load(fixed.data(), fixed.size());
    return 0;
}
