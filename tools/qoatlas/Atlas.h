#pragma once
// A small texture atlas: named frames of one colour each laid out in a row of
// one PNG, and the property list that describes them in the layout the
// engine's frame cache reads (frames: frame "{{x,y},{w,h}}", rotated,
// offset "{x,y}", sourceSize "{w,h}"; metadata: textureFileName).

#include <cstdint>
#include <string>
#include <vector>

namespace qoatlas {

struct Frame {
    std::string name; // XML-safe: letters, digits, '_', '-', '.'
    uint32_t width;
    uint32_t height;
    uint8_t rgb[3];
    // Placed by LayOut.
    uint32_t x = 0;
    uint32_t y = 0;
};

struct Atlas {
    std::vector<Frame> frames;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> rgba; // width * height * 4, rows top to bottom
};

// The demo's frames.
std::vector<Frame> DemoFrames();

// Places `frames` left to right, a transparent pixel apart, top-aligned, and
// paints each its colour on a transparent ground.
Atlas LayOut(std::vector<Frame> frames);

// The property list of `atlas`, naming `textureFileName` (a bare file name
// beside the plist).
std::string PlistText(const Atlas& atlas, const std::string& textureFileName);

// Whether `name` may name the atlas: 1 to 64 letters, digits, '_' or '-'.
bool IsAtlasName(const std::string& name);

} // namespace qoatlas
