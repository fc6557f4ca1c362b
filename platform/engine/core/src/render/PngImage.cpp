/*
 * Decodes a PNG held in memory into tightly packed RGBA8 pixels. DecodePng checks the signature
 * and owns the libpng structs; Decode runs the header pass, checks size and layout, allocates,
 * then runs the pixel pass. Both passes pull bytes through OnRead, and a libpng error in either
 * travels through ReadState's message to the caller's error string.
 */
#include "engine/PngImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <png.h>

namespace engine {

namespace {

// libpng reports errors by longjmp. Only the functions marked "setjmp" below
// call setjmp, and they hold nothing but raw pointers and integers, so the
// jump never skips a destructor; everything owned lives in DecodePng, which
// the jump never crosses.
struct ReadState {
    const unsigned char* data;
    size_t size;
    // Never exceeds size, so the subtraction in OnRead cannot wrap.
    size_t offset;
    char message[256];
};

// Copies the text, cut to 255 characters if longer, before jumping, since Decode reads it after
// the pass has returned false. libpng requires that an error handler does not return.
void OnError(png_structp png, png_const_charp message)
{
    ReadState* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof(state->message), "%s", message ? message : "libpng error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) { }

void OnRead(png_structp png, png_bytep out, png_size_t length)
{
    ReadState* state = static_cast<ReadState*>(png_get_io_ptr(png));
    // Compared with what is left rather than by adding to offset, which could overflow: with size
    // 100 and offset 90, a request for 20 exceeds the remaining 10 and fails.
    if (length > state->size - state->offset)
        png_error(png, "PNG data ends early");
    std::memcpy(out, state->data + state->offset, length);
    state->offset += length;
}

// setjmp: reads the header and sets the transforms that turn every colour
// type and depth into RGBA8.
bool ReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTrns)
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Images without any transparency get an opaque fourth byte; with a tRNS chunk the alpha
    // channel already comes from that chunk.
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTrns)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Must follow all the transform calls: it updates info so that Decode's checks see the
    // converted layout, not the stored one.
    png_read_update_info(png, info);
    return true;
}

// setjmp: decodes every row into `rows` and checks the chunks after the image.
bool ReadPixels(png_structp png, png_infop info, png_bytepp rows)
{
    // Set again because the jump point made in ReadHeader died when that function returned.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

bool Decode(png_structp png, png_infop info, ReadState& state, PngImage& image, std::string& error)
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!ReadHeader(png, info, &width, &height)) {
        error = state.message;
        return false;
    }
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) {
        error = "the image is " + std::to_string(width) + "x" + std::to_string(height)
            + " pixels; a side may have 1 to " + std::to_string(kMaxTextureSide);
        return false;
    }
    // Checked against the limits above, so this fits in 32 bits too.
    const uint64_t rowBytes = static_cast<uint64_t>(width) * 4;
    // libpng writes whole rows through the row pointers, so a row must be exactly the stride
    // allocated below; a width of 100 needs 400 bytes.
    if (png_get_rowbytes(png, info) != rowBytes || png_get_bit_depth(png, info) != 8
        || png_get_channels(png, info) != 4) {
        error = "the image does not convert to RGBA with 8 bits per channel";
        return false;
    }
    std::vector<unsigned char> pixels;
    std::vector<png_bytep> rows;
    // Caught here so that DecodePng still reaches its call that destroys the libpng structs.
    try {
        pixels.resize(static_cast<size_t>(rowBytes * height));
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        error = "no memory for the pixels";
        return false;
    }
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels.data() + static_cast<size_t>(rowBytes * y);
    if (!ReadPixels(png, info, rows.data())) {
        error = state.message;
        return false;
    }
    image.width = width;
    image.height = height;
    // Filled only after both passes succeed; on failure the image stays as empty as DecodePng
    // reset it.
    image.rgba.swap(pixels);
    return true;
}

} // namespace

bool DecodePng(const unsigned char* data, size_t size, PngImage& image, std::string& error)
{
    image = PngImage();
    error.clear();
    if (!data || size == 0) {
        error = "no data";
        return false;
    }
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        error = "not a PNG signature";
        return false;
    }
    ReadState state { data, size, 0, "" };
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, &OnError, &OnWarning);
    if (!png) {
        error = "no memory for the decoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "no memory for the decoder";
        return false;
    }
    png_set_read_fn(png, &state, &OnRead);
    const bool decoded = Decode(png, info, state, image, error);
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded;
}

} // namespace engine
