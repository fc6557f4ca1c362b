#pragma once
// Files the engine hook tests feed the engine: PNGs written with libpng
// (tools/common's PngWriter) and atlas property lists in the layout the
// engine's frame cache reads (frames, then metadata with textureFileName).

#include <cstdint>
#include <string>
#include <vector>

// A width x height PNG filled with one opaque colour; empty when it cannot be
// encoded.
std::string SolidPng(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue);

struct AtlasFrame {
    std::string name;
    int x, y, width, height;
};

// An atlas plist of unrotated `frames` without offset, each its own source
// size; with a metadata dict naming `textureFileName` unless that is empty.
std::string AtlasPlist(const std::vector<AtlasFrame>& frames, const std::string& textureFileName);
