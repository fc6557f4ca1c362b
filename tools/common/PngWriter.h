#pragma once
// PNG files written to memory with libpng, from the image as the file stores
// it: size, colour type, bit depth, interlacing, palette, tRNS and raw rows.
// The tools and the tests make their images with it. Safe from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qotool {

// PNG colour types (the values the file's header stores).
enum class PngColor : int {
    kGrey = 0,
    kRgb = 2,
    kPalette = 3,
    kGreyAlpha = 4,
    kRgba = 6,
};

struct PngSpec {
    uint32_t width = 0;
    uint32_t height = 0;
    PngColor color = PngColor::kRgba;
    int bitDepth = 8; // 1, 2, 4, 8 or 16, as the colour type allows
    bool interlaced = false; // Adam7
    // Palette images: the entries as RGB triplets (1 to 2^bitDepth entries).
    std::vector<unsigned char> palette;
    // Palette images with tRNS: the alpha of the first entries.
    std::vector<unsigned char> paletteAlpha;
    // Grey and RGB images with tRNS: the colour shown transparent, in the
    // image's bit depth (grey uses `transparent[0]`, RGB all three).
    bool hasTransparentColor = false;
    uint16_t transparent[3] = { 0, 0, 0 };
    // The rows top to bottom, back to back, PngRowBytes(spec) bytes each, as
    // the file stores them: samples below 8 bits packed from the high bit
    // down, 16-bit samples big-endian, no filter byte.
    std::vector<unsigned char> rows;
};

// Samples per pixel of a colour type (a palette index is one; 0 for an
// unknown type).
int PngChannels(PngColor color);

// Bytes of one raw row of `spec` (0 for an unknown colour type).
uint64_t PngRowBytes(const PngSpec& spec);

// Encodes `spec` into `png` (replaced). False with `error` saying why when the
// rows do not match the size, the palette or tRNS does not fit the colour type
// (more alpha values than palette entries, a palette on a non-palette image),
// or libpng refuses the header; `png` is then empty.
bool WritePng(const PngSpec& spec, std::vector<unsigned char>& png, std::string& error);

// A plain non-interlaced RGBA image with 8 bits per channel: `rgba` holds
// width * height * 4 bytes, rows top to bottom.
bool WriteRgbaPng(uint32_t width, uint32_t height, const unsigned char* rgba, std::vector<unsigned char>& png,
    std::string& error);

} // namespace qotool
