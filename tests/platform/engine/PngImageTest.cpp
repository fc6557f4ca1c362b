/*
 * Checks engine::DecodePng with PNGs built in memory. A spec's samples are packed into rows, the
 * RGBA8 pixels a decoder must give are worked out from those rows, and the encoded bytes are
 * decoded and compared. Make fills the rows, then Palette, Plain or Keyed completes the spec and
 * calls Expect; that call must come last, because it reads the palette, alpha and transparent
 * colour. The failure test instead starts from one good PNG, cuts it, flips bits or rewrites
 * header fields, and checks that decoding gives a message and an emptied image.
 */
#include "engine/PngImage.h"

#include "PngWriter.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using qotool::PngColor;
using Bytes = std::vector<unsigned char>;

// A sample in [0, limit): scattered enough that 16-bit samples have low
// bytes on both sides of 0x80 (rounding them would differ from keeping the
// high byte).
uint32_t Sample(uint32_t x, uint32_t y, int channel, uint32_t limit)
{
    // Unsigned products wrap modulo 2^32, so large coordinates are well defined. `channel + 1`
    // keeps channel 0 in the mix; otherwise pixel (0, 0) would start from zero there.
    uint32_t v = x * 73856093u ^ y * 19349663u ^ static_cast<uint32_t>(channel + 1) * 83492791u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    return v % limit;
}

// Palette images use five entries, or as many as the depth allows.
uint32_t PaletteEntries(int depth)
{
    // Depth 1 gives 2 entries, depth 2 gives 4, and depths 4 and 8 give 5. Samples are drawn below
    // this count, so no index points past the palette.
    return depth < 3 ? 1u << depth : 5u;
}

// `expected` is derived from `spec` by Expect, so a change to the spec after that call needs
// another call.
struct Image {
    qotool::PngSpec spec;
    Bytes expected; // RGBA8, rows top to bottom
};

// Writes the samples of `spec` into its rows and works out the RGBA8 pixels a
// decoder must give, from what PNG says each sample means.
Image Make(PngColor color, int depth, uint32_t width, uint32_t height, bool interlaced = false)
{
    Image image;
    qotool::PngSpec& spec = image.spec;
    spec.color = color;
    spec.bitDepth = depth;
    spec.width = width;
    spec.height = height;
    spec.interlaced = interlaced;
    const int channels = qotool::PngChannels(color);
    const uint64_t rowBytes = qotool::PngRowBytes(spec);
    // Zeroed first because samples narrower than a byte are ORed into place; the unused bits at
    // the end of a row stay zero too.
    spec.rows.assign(static_cast<size_t>(rowBytes * height), 0);
    const uint32_t limit = 1u << depth;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // Palette samples are indexes, so they stop at the entry count; at depth 8 that is
                // 5 and not 256.
                const uint32_t v
                    = Sample(x, y, c, color == PngColor::kPalette ? PaletteEntries(depth) : limit);
                unsigned char* row = spec.rows.data() + rowBytes * y;
                // Offset of the sample in bits from the start of the row. For 16-bit RGB, x = 2
                // and c = 1 give (2 * 3 + 1) * 16 = 112, so bytes 14 and 15.
                const uint64_t bit = (static_cast<uint64_t>(x) * channels + c) * depth;
                if (depth < 8) {
                    // PNG puts the leftmost sample in the highest bits. A 2-bit grey at x = 5 has
                    // bit = 10: byte 1, shifted left by 8 - 2 - 2 = 4.
                    row[bit / 8] |= static_cast<unsigned char>(v << (8 - depth - bit % 8));
                } else if (depth == 8) {
                    row[bit / 8] = static_cast<unsigned char>(v);
                } else {
                    // 16-bit samples are stored high byte first.
                    row[bit / 8] = static_cast<unsigned char>(v >> 8);
                    row[bit / 8 + 1] = static_cast<unsigned char>(v);
                }
            }
        }
    }
    // `expected` is still empty here, so that callers can complete the spec before they call
    // Expect.
    return image;
}

// Reads back what Make packed, at the spec's own depth and unscaled. A 4-bit grey at x = 3 has bit
// = 12: byte 1, shift 0, mask 15, so the low half of that byte.
uint32_t StoredSample(const qotool::PngSpec& spec, uint32_t x, uint32_t y, int channel)
{
    const uint64_t bit
        = (static_cast<uint64_t>(x) * qotool::PngChannels(spec.color) + channel) * spec.bitDepth;
    const unsigned char* row = spec.rows.data() + qotool::PngRowBytes(spec) * y;
    if (spec.bitDepth < 8)
        return (row[bit / 8] >> (8 - spec.bitDepth - bit % 8)) & ((1u << spec.bitDepth) - 1);
    if (spec.bitDepth == 8)
        return row[bit / 8];
    return static_cast<uint32_t>(row[bit / 8]) << 8 | row[bit / 8 + 1];
}

// Scales a sample so that the largest one becomes 255. At depth 2 the factor is 255 / 3 = 85,
// giving 0, 85, 170 and 255; 1, 3, 15 and 255 all divide 255, so nothing is lost below 16 bits.
// 16-bit samples keep their high byte.
unsigned char To8(uint32_t v, int depth)
{
    if (depth == 16)
        return static_cast<unsigned char>(v >> 8);
    return static_cast<unsigned char>(v * 255 / ((1u << depth) - 1));
}

// Rebuilds `expected` from the rows and colour data, apart from the decoder under test. It clears
// the old pixels first, so a second call replaces them and does not append.
void Expect(Image& image)
{
    const qotool::PngSpec& spec = image.spec;
    image.expected.clear();
    for (uint32_t y = 0; y < spec.height; ++y) {
        for (uint32_t x = 0; x < spec.width; ++x) {
            uint32_t s[4] = {};
            for (int c = 0; c < qotool::PngChannels(spec.color); ++c)
                s[c] = StoredSample(spec, x, y, c);
            // Alpha starts at 255, so colour types without an alpha channel come out opaque unless
            // a rule below changes it.
            unsigned char rgba[4] = { 0, 0, 0, 255 };
            switch (spec.color) {
            case PngColor::kPalette:
                // The palette holds three bytes per entry: index 3 starts at byte 9.
                for (int c = 0; c < 3; ++c)
                    rgba[c] = spec.palette[s[0] * 3 + c];
                // The alpha list may be shorter than the palette; indexes past its end keep 255.
                if (s[0] < spec.paletteAlpha.size())
                    rgba[3] = spec.paletteAlpha[s[0]];
                break;
            case PngColor::kGrey:
                rgba[0] = rgba[1] = rgba[2] = To8(s[0], spec.bitDepth);
                // The comparison uses the stored sample, before To8: two 16-bit samples can share
                // a high byte and still be different colours.
                if (spec.hasTransparentColor && s[0] == spec.transparent[0])
                    rgba[3] = 0;
                break;
            case PngColor::kGreyAlpha:
                rgba[0] = rgba[1] = rgba[2] = To8(s[0], spec.bitDepth);
                rgba[3] = To8(s[1], spec.bitDepth);
                break;
            case PngColor::kRgb:
                for (int c = 0; c < 3; ++c)
                    rgba[c] = To8(s[c], spec.bitDepth);
                // All three samples must match; a pixel that shares only one or two of them stays
                // opaque.
                if (spec.hasTransparentColor && s[0] == spec.transparent[0] && s[1] == spec.transparent[1]
                    && s[2] == spec.transparent[2])
                    rgba[3] = 0;
                break;
            case PngColor::kRgba:
                for (int c = 0; c < 4; ++c)
                    rgba[c] = To8(s[c], spec.bitDepth);
                break;
            }
            image.expected.insert(image.expected.end(), rgba, rgba + 4);
        }
    }
}

// The width of 13 makes rows of 1, 2 and 4 bits end inside a byte: 13 * 4 = 52 bits, or six and a
// half bytes.
Image Palette(int depth, bool withAlpha, bool interlaced = false)
{
    Image image = Make(PngColor::kPalette, depth, 13, 7, interlaced);
    image.spec.palette = { 10, 20, 30, 200, 0, 7, 255, 255, 255, 1, 2, 3, 90, 80, 70 };
    // Trimmed to what the depth can index: depth 1 keeps two colours, six bytes.
    image.spec.palette.resize(PaletteEntries(depth) * 3);
    if (withAlpha)
        image.spec.paletteAlpha = { 0, 128, 255 }; // later entries stay opaque
    // There may not be more alphas than colours. Depth 1 keeps 0 and 128; without alpha the list
    // stays empty.
    image.spec.paletteAlpha.resize(std::min<size_t>(image.spec.paletteAlpha.size(), PaletteEntries(depth)));
    Expect(image);
    return image;
}

Image Plain(PngColor color, int depth, bool interlaced = false)
{
    Image image = Make(color, depth, 13, 7, interlaced);
    Expect(image);
    return image;
}

// A transparent colour that some pixels have.
Image Keyed(PngColor color, int depth)
{
    Image image = Make(color, depth, 13, 7);
    image.spec.hasTransparentColor = true;
    // Taking the colour from pixel (4, 2) guarantees at least one match. The raw sample is used,
    // since the transparent colour is given at the image's own depth.
    for (int c = 0; c < (color == PngColor::kRgb ? 3 : 1); ++c)
        image.spec.transparent[c] = static_cast<uint16_t>(StoredSample(image.spec, 4, 2, c));
    Expect(image);
    return image;
}

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. After a
// failure the caller goes on with whatever `png` holds.
Bytes Write(const qotool::PngSpec& spec)
{
    Bytes png;
    std::string error;
    EXPECT_TRUE(qotool::WritePng(spec, png, error)) << error;
    return png;
}

TEST(PngImage, DecodesEveryColourTypeAndDepthToRgba8)
{
    const struct {
        const char* name;
        Image image;
    } cases[] = {
        { "palette 4-bit with tRNS", Palette(4, true) },
        { "palette 8-bit with tRNS", Palette(8, true) },
        { "palette 8-bit without tRNS", Palette(8, false) },
        { "palette 2-bit without tRNS", Palette(2, false) },
        { "palette 1-bit with tRNS", Palette(1, true) },
        { "grey 1-bit", Plain(PngColor::kGrey, 1) },
        { "grey 2-bit", Plain(PngColor::kGrey, 2) },
        { "grey 4-bit", Plain(PngColor::kGrey, 4) },
        { "grey 8-bit", Plain(PngColor::kGrey, 8) },
        { "grey 16-bit", Plain(PngColor::kGrey, 16) },
        { "grey 8-bit with a transparent grey", Keyed(PngColor::kGrey, 8) },
        { "grey 2-bit with a transparent grey", Keyed(PngColor::kGrey, 2) },
        { "grey+alpha 8-bit", Plain(PngColor::kGreyAlpha, 8) },
        { "grey+alpha 16-bit", Plain(PngColor::kGreyAlpha, 16) },
        { "RGB 8-bit", Plain(PngColor::kRgb, 8) },
        { "RGB 16-bit", Plain(PngColor::kRgb, 16) },
        { "RGB 16-bit with a transparent colour", Keyed(PngColor::kRgb, 16) },
        { "RGBA 8-bit", Plain(PngColor::kRgba, 8) },
        { "RGBA 16-bit", Plain(PngColor::kRgba, 16) },
        { "interlaced RGBA 8-bit", Plain(PngColor::kRgba, 8, true) },
        { "interlaced grey 1-bit", Plain(PngColor::kGrey, 1, true) },
        { "interlaced RGB 16-bit", Plain(PngColor::kRgb, 16, true) },
        { "interlaced palette 4-bit with tRNS", Palette(4, true, true) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = Write(c.image.spec);
        engine::PngImage image;
        // Starts with stale text, so the check for an empty error shows that a successful decode
        // clears it.
        std::string error = "old";
        ASSERT_TRUE(engine::DecodePng(png.data(), png.size(), image, error)) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(image.width, 13u);
        EXPECT_EQ(image.height, 7u);
        EXPECT_EQ(image.rgba, c.image.expected);
    }
}

TEST(PngImage, SixteenBitSamplesKeepTheirHighByte)
{
    // 0x12FF would round to 0x13; the decoder keeps 0x12.
    qotool::PngSpec spec;
    spec.color = PngColor::kGrey;
    spec.bitDepth = 16;
    spec.width = 2;
    spec.height = 1;
    // Two samples, high byte first: 0x12FF and 0xFE80. Both have a low byte of at least 0x80, so
    // adding half before the shift would raise each result by one.
    spec.rows = { 0x12, 0xFF, 0xFE, 0x80 };
    const Bytes png = Write(spec);
    engine::PngImage image;
    std::string error;
    ASSERT_TRUE(engine::DecodePng(png.data(), png.size(), image, error)) << error;
    EXPECT_EQ(image.rgba, (Bytes { 0x12, 0x12, 0x12, 0xFF, 0xFE, 0xFE, 0xFE, 0xFF }));
}

// Each side reaches the limit in turn while the other is 1, which tests both bounds with one strip
// of pixels and not a full square.
TEST(PngImage, DecodesSidesUpToTheLimit)
{
    for (const auto& size :
        { std::make_pair(engine::kMaxTextureSide, 1u), std::make_pair(1u, engine::kMaxTextureSide) }) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        Bytes rgba(static_cast<size_t>(size.first) * size.second * 4);
        for (size_t n = 0; n < rgba.size(); ++n)
            rgba[n] = static_cast<unsigned char>(n * 31 / 7);
        Bytes png;
        std::string error;
        ASSERT_TRUE(qotool::WriteRgbaPng(size.first, size.second, rgba.data(), png, error)) << error;
        engine::PngImage image;
        ASSERT_TRUE(engine::DecodePng(png.data(), png.size(), image, error)) << error;
        EXPECT_EQ(image.width, size.first);
        EXPECT_EQ(image.height, size.second);
        EXPECT_EQ(image.rgba, rgba);
    }
}

// The chunk at `at` (its length field) with its CRC made right again.
Bytes WithCrc(Bytes png, size_t at)
{
    const uint32_t length
        = static_cast<uint32_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    // A chunk's CRC covers its type and data but not its length field, hence the start at `at + 4`
    // and the 4 extra bytes. For IHDR at 8 with length 13 that is bytes 12 to 28, and the result
    // goes to 8 + 8 + 13 = 29.
    const uLong crc = crc32(crc32(0, nullptr, 0), png.data() + at + 4, 4 + length);
    for (int n = 0; n < 4; ++n)
        png[at + 8 + length + n] = static_cast<unsigned char>(crc >> (24 - 8 * n));
    return png;
}

// The IHDR chunk follows the 8-byte signature: width and height at 16 and 20,
// its CRC at 29; the next chunk starts at 33.
constexpr size_t kIhdr = 8;
// 8 bytes of signature, then 4 of length, 4 of type, 13 of data and 4 of CRC.
constexpr size_t kAfterIhdr = 33;

// Changes only the declared size; the pixel data stays as it was. The CRC is recomputed so that
// the decoder gets as far as judging the size and does not stop at a checksum error.
Bytes WithSize(Bytes png, uint32_t width, uint32_t height)
{
    for (int n = 0; n < 4; ++n) {
        png[16 + n] = static_cast<unsigned char>(width >> (24 - 8 * n));
        png[20 + n] = static_cast<unsigned char>(height >> (24 - 8 * n));
    }
    return WithCrc(png, kIhdr);
}

// A first deflate block of the reserved type 3, under a right CRC: only zlib
// can tell.
Bytes WithBadDeflateBlock(Bytes png)
{
    // The 8 skips the chunk's length and type, the 2 skips the zlib header. In the first deflate
    // byte bit 0 marks the last block and bits 1 and 2 are the type, so 0x06 makes the type 3.
    png[kAfterIhdr + 8 + 2] |= 0x06;
    return WithCrc(png, kAfterIhdr);
}

// Works on its own copy and leaves the CRC alone, so a flip inside a chunk's data or CRC shows up
// as a mismatch.
Bytes Flipped(Bytes png, size_t at)
{
    png[at] ^= 0x01;
    return png;
}

// Keeps the first `size` bytes; `size` must not exceed the length of `png`.
Bytes Cut(const Bytes& png, size_t size)
{
    return Bytes(png.begin(), png.begin() + static_cast<long>(size));
}

TEST(PngImage, DamagedInputFailsWithAReason)
{
    Bytes rgba(16 * 16 * 4);
    // A row is 16 * 4 = 64 bytes, so n / 64 adds the row number. Without it the pattern would
    // repeat every four rows, as 256 * 13 is 0 modulo 256.
    for (size_t n = 0; n < rgba.size(); ++n)
        rgba[n] = static_cast<unsigned char>(n * 13 + n / 64);
    Bytes good;
    std::string error;
    ASSERT_TRUE(qotool::WriteRgbaPng(16, 16, rgba.data(), good, error)) << error;
    ASSERT_GT(good.size(), 80u);
    // The cuts and the deflate damage below count on IDAT coming straight after IHDR; the size
    // check before this keeps the iterators inside the data.
    ASSERT_EQ(std::string(good.begin() + kAfterIhdr + 4, good.begin() + kAfterIhdr + 8), "IDAT");
    // IEND is the last 12 bytes; the IDAT CRC the 4 before them.
    const size_t iend = good.size() - 12;
    const struct {
        const char* name;
        Bytes bytes;
        const char* reason; // a part of the error text, or null for libpng's own
    } cases[] = {
        { "empty", Bytes(), nullptr },
        { "bad signature", Flipped(good, 1), nullptr },
        { "only part of the signature", Cut(good, 4), nullptr },
        { "cut inside IHDR", Cut(good, 20), nullptr },
        { "cut after IHDR", Cut(good, kAfterIhdr), "PNG data ends early" },
        { "cut inside IDAT", Cut(good, kAfterIhdr + (iend - kAfterIhdr) / 2), "PNG data ends early" },
        { "cut before IEND", Cut(good, iend), "PNG data ends early" },
        { "cut inside IEND's CRC", Cut(good, good.size() - 1), "PNG data ends early" },
        { "bad IHDR CRC", Flipped(good, 29), nullptr },
        { "bad IDAT CRC", Flipped(good, iend - 1), nullptr },
        { "damaged IDAT data", WithBadDeflateBlock(good), nullptr },
        { "4097 pixels wide", WithSize(good, 4097, 16), "4097x16" },
        { "100000 pixels high", WithSize(good, 16, 100000), "16x100000" },
        { "100000 pixels on each side", WithSize(good, 100000, 100000), "100000x100000" },
        { "0 pixels wide", WithSize(good, 0, 16), nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::PngImage image;
        // A plausible old result, 3 x 1 pixels in 12 bytes, so the checks below show that a failed
        // decode empties the image and does not just leave it alone.
        image.width = 3;
        image.height = 1;
        image.rgba.assign(12, 1);
        // Drops the previous case's message, so a non-empty text must come from this call.
        error.clear();
        EXPECT_FALSE(engine::DecodePng(c.bytes.data(), c.bytes.size(), image, error));
        EXPECT_NE(error, "");
        if (c.reason) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
        EXPECT_EQ(image.width, 0u);
        EXPECT_EQ(image.height, 0u);
        EXPECT_TRUE(image.rgba.empty());
    }
    engine::PngImage image;
    // A null pointer must be refused even when the size claims 100 bytes.
    EXPECT_FALSE(engine::DecodePng(nullptr, 100, image, error));
    EXPECT_NE(error, "");
}

} // namespace
