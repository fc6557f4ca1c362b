/*
 * Builds a one-row texture atlas in memory and renders its property list as text. LayOut first
 * fixes each position and the overall size, then allocates and paints the pixels, and finally
 * moves the placed frames into the Atlas it returns. PlistText reads those positions back, so it
 * needs an Atlas that LayOut has filled.
 */
#include "Atlas.h"

namespace qoatlas {

namespace {

const uint32_t kGap = 1;

std::string Pair(uint32_t a, uint32_t b)
{
    return "{" + std::to_string(a) + "," + std::to_string(b) + "}";
}

} // namespace

std::vector<Frame> DemoFrames()
{
    return {
        { "demo_red", 24, 16, { 0xd0, 0x30, 0x30 } },
        { "demo_green", 16, 16, { 0x30, 0xb0, 0x40 } },
        { "demo_blue", 12, 20, { 0x30, 0x50, 0xd0 } },
        { "demo_gold", 20, 10, { 0xe0, 0xb0, 0x20 } },
    };
}

Atlas LayOut(std::vector<Frame> frames)
{
    Atlas atlas;
    for (Frame& frame : frames) {
        // The width is still zero before the first frame, so gaps fall between frames and not at
        // the left edge. The demo's widths 24, 16, 12 and 20 give x = 0, 25, 42 and 55, and a
        // total of 75.
        if (atlas.width > 0)
            atlas.width += kGap;
        frame.x = atlas.width;
        frame.y = 0;
        atlas.width += frame.width;
        if (frame.height > atlas.height)
            atlas.height = frame.height;
    }
    // The buffer can be sized only once both extents are known. The zero fill leaves alpha 0 in
    // the gaps and below shorter frames; the demo takes 75 * 20 * 4 = 6000 bytes.
    atlas.rgba.assign(static_cast<size_t>(atlas.width) * atlas.height * 4, 0);
    for (const Frame& frame : frames) {
        for (uint32_t row = frame.y; row < frame.y + frame.height; ++row) {
            for (uint32_t column = frame.x; column < frame.x + frame.width; ++column) {
                unsigned char* pixel = &atlas.rgba[(static_cast<size_t>(row) * atlas.width + column) * 4];
                pixel[0] = frame.rgb[0];
                pixel[1] = frame.rgb[1];
                pixel[2] = frame.rgb[2];
                pixel[3] = 0xff;
            }
        }
    }
    // Moved last, because the paint loop still reads `frames`.
    atlas.frames = std::move(frames);
    return atlas;
}

std::string PlistText(const Atlas& atlas, const std::string& textureFileName)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<plist version=\"1.0\">\n"
                       "<dict>\n"
                       "    <key>frames</key>\n"
                       "    <dict>\n";
    for (const Frame& frame : atlas.frames) {
        // Frames are stored untrimmed, so one size serves both the rectangle and sourceSize, and
        // the offset stays {0,0}.
        const std::string size = Pair(frame.width, frame.height);
        text += "        <key>" + frame.name + "</key>\n"
            + "        <dict>\n"
              "            <key>frame</key>\n"
              "            <string>{"
            + Pair(frame.x, frame.y) + "," + size + "}</string>\n"
            + "            <key>rotated</key>\n"
              "            <false/>\n"
              "            <key>offset</key>\n"
              "            <string>{0,0}</string>\n"
              "            <key>sourceSize</key>\n"
              "            <string>"
            + size + "</string>\n" + "        </dict>\n";
    }
    return text
        + "    </dict>\n"
          "    <key>metadata</key>\n"
          "    <dict>\n"
          "        <key>textureFileName</key>\n"
          "        <string>"
        + textureFileName + "</string>\n" + "    </dict>\n"
        + "</dict>\n"
          "</plist>\n";
}

bool IsAtlasName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name) {
        // Without '.' and '/', a name cannot bring its own extension or folder.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

} // namespace qoatlas
