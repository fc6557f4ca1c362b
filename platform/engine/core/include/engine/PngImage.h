#pragma once
// PNG decoding with libpng, from bytes in memory (never from a file of its
// own): every colour type and depth (palette with or without tRNS, grey, grey
// with alpha, RGB, RGBA, 16 bits per channel, interlaced) comes out as RGBA
// with 8 bits per channel, rows top to bottom. Safe from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> rgba; // width * height * 4 bytes
};

// Images wider or higher than this are refused.
constexpr uint32_t kMaxTextureSide = 4096;

// False for bytes that are not a whole, sound PNG, or one above
// kMaxTextureSide on a side; `error` then says why (libpng's message or the
// size), and `image` is left empty.
bool DecodePng(const unsigned char* data, size_t size, PngImage& image, std::string& error);

} // namespace engine
