/*
 * Builds test inputs as byte strings: a one-colour RGBA image that is handed to the PNG encoder,
 * and an atlas property list joined together as text. Each function returns its result by value
 * and keeps no state.
 */
#include "AtlasFiles.h"

#include "PngWriter.h"

std::string SolidPng(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<unsigned char> rgba;
    // The product is taken in 64 bits so that large sides cannot wrap: 65536 x 65536 would be 0 in
    // 32 bits.
    for (uint64_t i = 0; i < static_cast<uint64_t>(width) * height; ++i)
        rgba.insert(rgba.end(), { red, green, blue, 0xff });
    std::vector<unsigned char> png;
    std::string error;
    if (!qotool::WriteRgbaPng(width, height, rgba.data(), png, error))
        return std::string();
    return std::string(png.begin(), png.end());
}

std::string AtlasPlist(const std::vector<AtlasFrame>& frames, const std::string& textureFileName)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<plist version=\"1.0\">\n<dict>\n<key>frames</key>\n<dict>\n";
    // A frame at 2,3 of size 4x5 becomes {{2,3},{4,5}} with sourceSize {4,5}. Names go in
    // unescaped, so they must hold no XML markup characters.
    for (const AtlasFrame& f : frames) {
        const std::string size = "{" + std::to_string(f.width) + "," + std::to_string(f.height) + "}";
        text += "<key>" + f.name + "</key>\n<dict>\n<key>frame</key><string>{{" + std::to_string(f.x) + ","
            + std::to_string(f.y) + "}," + size + "}</string>\n<key>rotated</key><false/>\n"
            + "<key>offset</key><string>{0,0}</string>\n<key>sourceSize</key><string>" + size
            + "</string>\n</dict>\n";
    }
    text += "</dict>\n";
    if (!textureFileName.empty())
        text += "<key>metadata</key>\n<dict>\n<key>textureFileName</key><string>" + textureFileName
            + "</string>\n</dict>\n";
    return text + "</dict>\n</plist>\n";
}
