// Writes the PNG fuzz target's seeds into the folder given: one small image of
// each colour type and depth, plain and interlaced, made by the tools' PNG
// writer at build time so that no binary seed lives in the source tree.
#include "PngWriter.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using qotool::PngColor;

bool Write(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // Evaluated before the close, so the file is closed on a short write too.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The result is ignored because the folder may already exist; if it cannot be made, the first
    // Write fails instead.
    mkdir(folder.c_str(), 0755);
    // Fourteen kinds, each written plain and interlaced, give 28 seeds.
    const struct {
        PngColor color;
        int depth;
    } kinds[] = {
        { PngColor::kPalette, 1 },
        { PngColor::kPalette, 4 },
        { PngColor::kPalette, 8 },
        { PngColor::kGrey, 1 },
        { PngColor::kGrey, 2 },
        { PngColor::kGrey, 4 },
        { PngColor::kGrey, 8 },
        { PngColor::kGrey, 16 },
        { PngColor::kGreyAlpha, 8 },
        { PngColor::kGreyAlpha, 16 },
        { PngColor::kRgb, 8 },
        { PngColor::kRgb, 16 },
        { PngColor::kRgba, 8 },
        { PngColor::kRgba, 16 },
    };
    int count = 0;
    for (const auto& kind : kinds) {
        for (const bool interlaced : { false, true }) {
            qotool::PngSpec spec;
            // Nine pixels do not fill whole bytes at depth 1, so rows end in padding bits. Adam7
            // passes start as late as column 4 and row 4, so 9 by 5 leaves none of the seven
            // empty.
            spec.width = 9;
            spec.height = 5;
            spec.color = kind.color;
            spec.bitDepth = kind.depth;
            spec.interlaced = interlaced;
            // PngRowBytes takes the spec, so size, colour and depth are set before this.
            spec.rows.resize(static_cast<size_t>(qotool::PngRowBytes(spec) * spec.height));
            // Keeps the low 8 bits: n = 10 gives 370 + 2 = 372, stored as 116.
            for (size_t n = 0; n < spec.rows.size(); ++n)
                spec.rows[n] = static_cast<unsigned char>(n * 37 + n / 5);
            if (kind.color == PngColor::kPalette) {
                const size_t entries = kind.depth == 1 ? 2 : 16;
                for (size_t n = 0; n < entries * 3; ++n)
                    spec.palette.push_back(static_cast<unsigned char>(n * 41));
                // Covers the first two entries only; PNG treats palette entries beyond the alpha
                // list as opaque.
                spec.paletteAlpha = { 0, 200 };
                // At depth 8 a byte is one index and must stay below the 16 entries, so 116
                // becomes 4. At depths 1 and 4 every bit pattern already names an entry.
                for (unsigned char& byte : spec.rows)
                    byte = kind.depth == 8 ? byte % 16 : byte;
            } else if (kind.color == PngColor::kGrey || kind.color == PngColor::kRgb) {
                // PNG allows a transparent colour only without an alpha channel; tying it to
                // interlacing covers both settings without more seeds.
                spec.hasTransparentColor = interlaced;
            }
            std::vector<unsigned char> png;
            std::string error;
            // Colour, depth and interlacing together keep one seed from overwriting another.
            const std::string name = folder + "/seed-" + std::to_string(static_cast<int>(kind.color)) + "-"
                + std::to_string(kind.depth) + (interlaced ? "-adam7" : "") + ".png";
            if (!qotool::WritePng(spec, png, error) || !Write(name, png)) {
                std::fprintf(stderr, "png_fuzz_seeds: %s: %s\n", name.c_str(), error.c_str());
                return 1;
            }
            ++count;
        }
    }
    std::printf("png_fuzz_seeds: %d seeds in %s\n", count, folder.c_str());
    return 0;
}
