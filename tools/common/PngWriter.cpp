/*
 * Checks a described image and encodes it as PNG into a byte vector through libpng. WritePng
 * clears the outputs and calls Encode, which validates the spec, builds the palette and row tables
 * and owns the libpng structures; WriteAll makes the calls that write the file, and OnWrite
 * appends the bytes. A libpng error travels through OnError and a longjmp back to WriteAll, then
 * as false and a message to the caller. WriteRgbaPng fills in a spec for the plain case and goes
 * the same way.
 */
#include "PngWriter.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <new>
#include <png.h>

namespace qotool {

namespace {

// libpng reports errors by longjmp; only WriteAll calls setjmp and it holds
// raw pointers only, so the jump never skips a destructor. What is owned
// lives in WritePng, below the jump.
struct WriteState {
    std::vector<unsigned char>* out;
    char message[256];
};

void OnError(png_structp png, png_const_charp message)
{
    WriteState* state = static_cast<WriteState*>(png_get_error_ptr(png));
    // Copied, and cut to 255 characters if longer, because Encode reads it after the writer has
    // been destroyed.
    std::snprintf(state->message, sizeof(state->message), "%s", message ? message : "libpng error");
    // An error handler must not return to libpng; this lands at the setjmp in WriteAll.
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) { }

// An exception must not unwind through libpng's C frames, so a failed allocation becomes false
// here and OnWrite turns it into a libpng error.
bool Append(std::vector<unsigned char>& out, const unsigned char* data, size_t length) noexcept
{
    try {
        out.insert(out.end(), data, data + length);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void OnWrite(png_structp png, png_bytep data, png_size_t length)
{
    WriteState* state = static_cast<WriteState*>(png_get_io_ptr(png));
    if (!Append(*state->out, data, length))
        png_error(png, "no memory for the PNG");
}

void OnFlush(png_structp) { }

// Borrowed pointers into the spec and the locals of Encode, which must outlive the WriteAll call.
struct Chunks {
    const png_color* palette;
    int paletteCount;
    const unsigned char* paletteAlpha;
    int alphaCount;
    const png_color_16* transparent;
};

// setjmp: the whole file, header to IEND.
bool WriteAll(png_structp png, png_infop info, const PngSpec* spec, const Chunks* chunks, png_bytepp rows)
{
    // Control returns here with a nonzero value after an error. No local is changed after this
    // point, so nothing has an indeterminate value then.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, spec->width, spec->height, spec->bitDepth, static_cast<int>(spec->color),
        spec->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    if (chunks->paletteCount > 0)
        png_set_PLTE(png, info, chunks->palette, chunks->paletteCount);
    if (chunks->alphaCount > 0 || chunks->transparent)
        png_set_tRNS(png, info, chunks->paletteAlpha, chunks->alphaCount, chunks->transparent);
    // Writes the header and the chunks set above, so those must be set before this call.
    png_write_info(png, info);
    // Gets all rows at once, which lets libpng make the Adam7 passes itself.
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

bool Encode(const PngSpec& spec, std::vector<unsigned char>& png, std::string& error)
{
    const uint64_t rowBytes = PngRowBytes(spec);
    if (rowBytes == 0 || spec.height == 0) {
        error = "the image has no pixels or an unknown colour type";
        return false;
    }
    // Divides because rowBytes * height could overflow. Both tests are needed for an exact size: a
    // 2 x 2 RGBA image at 8 bits has 8-byte rows, and 17 bytes would pass the quotient alone.
    if (spec.rows.size() / rowBytes != spec.height || spec.rows.size() % rowBytes != 0) {
        error = "the rows hold " + std::to_string(spec.rows.size()) + " bytes, not "
            + std::to_string(spec.height) + " rows of " + std::to_string(rowBytes);
        return false;
    }
    if (spec.palette.size() % 3 != 0 || spec.palette.size() / 3 > PNG_MAX_PALETTE_LENGTH
        || spec.paletteAlpha.size() > PNG_MAX_PALETTE_LENGTH) {
        error = "the palette or its alpha has more than 256 entries or a partial one";
        return false;
    }
    // libpng would only warn and leave these out of the file.
    const bool isPalette = spec.color == PngColor::kPalette;
    if (spec.paletteAlpha.size() > spec.palette.size() / 3 || (!isPalette && !spec.paletteAlpha.empty())
        || (isPalette && spec.hasTransparentColor) || (!isPalette && !spec.palette.empty())) {
        error = "the palette or tRNS does not fit the colour type";
        return false;
    }
    std::vector<png_color> palette(spec.palette.size() / 3);
    for (size_t n = 0; n < palette.size(); ++n)
        palette[n] = png_color { spec.palette[n * 3], spec.palette[n * 3 + 1], spec.palette[n * 3 + 2] };
    png_color_16 transparent {};
    // The first value fills both grey and red; libpng reads the fields that fit the colour type.
    transparent.gray = spec.transparent[0];
    transparent.red = spec.transparent[0];
    transparent.green = spec.transparent[1];
    transparent.blue = spec.transparent[2];
    const Chunks chunks { palette.data(), static_cast<int>(palette.size()), spec.paletteAlpha.data(),
        static_cast<int>(spec.paletteAlpha.size()), spec.hasTransparentColor ? &transparent : nullptr };
    // libpng only reads the rows; its interface wants them writable.
    std::vector<png_bytep> rows(spec.height);
    // The offset stays below rows.size(), as checked above, so the cast loses nothing.
    for (uint32_t y = 0; y < spec.height; ++y)
        rows[y] = const_cast<png_bytep>(spec.rows.data() + static_cast<size_t>(rowBytes * y));

    WriteState state { &png, "" };
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, &OnError, &OnWarning);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    // Covers both failures, since the destroy call accepts a null writer.
    if (!info) {
        png_destroy_write_struct(&writer, nullptr);
        error = "no memory for the encoder";
        return false;
    }
    png_set_write_fn(writer, &state, &OnWrite, &OnFlush);
    const bool written = WriteAll(writer, info, &spec, &chunks, rows.data());
    png_destroy_write_struct(&writer, &info);
    if (!written)
        error = state.message;
    return written;
}

} // namespace

int PngChannels(PngColor color)
{
    switch (color) {
    case PngColor::kGrey:
    case PngColor::kPalette:
        return 1;
    case PngColor::kGreyAlpha:
        return 2;
    case PngColor::kRgb:
        return 3;
    case PngColor::kRgba:
        return 4;
    }
    // Reached for a value outside the enum; the row size then becomes 0 and Encode refuses the
    // image.
    return 0;
}

uint64_t PngRowBytes(const PngSpec& spec)
{
    // Rounds up to whole bytes: 10 grey pixels at 1 bit are 10 bits, so 2 bytes. A negative depth
    // counts as 0.
    const uint64_t bits = static_cast<uint64_t>(spec.width) * static_cast<uint64_t>(PngChannels(spec.color))
        * static_cast<uint64_t>(spec.bitDepth > 0 ? spec.bitDepth : 0);
    return (bits + 7) / 8;
}

bool WritePng(const PngSpec& spec, std::vector<unsigned char>& png, std::string& error)
{
    png.clear();
    error.clear();
    try {
        if (Encode(spec, png, error))
            return true;
    } catch (const std::bad_alloc&) {
        error = "no memory for the PNG";
    }
    // Drops the bytes already appended before a failure, so no partial file is left.
    png.clear();
    return false;
}

bool WriteRgbaPng(uint32_t width, uint32_t height, const unsigned char* rgba, std::vector<unsigned char>& png,
    std::string& error)
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    const uint64_t rowBytes = PngRowBytes(spec);
    // Keeps the product within size_t; the height test also prevents a division by zero.
    if (height != 0 && rowBytes > SIZE_MAX / height) {
        png.clear();
        error = "the image is too large";
        return false;
    }
    try {
        const size_t size = static_cast<size_t>(rowBytes * height);
        // With a null pointer the rows stay empty, and Encode reports the size mismatch.
        if (size > 0 && rgba)
            spec.rows.assign(rgba, rgba + size);
    } catch (const std::bad_alloc&) {
        png.clear();
        error = "no memory for the PNG";
        return false;
    }
    return WritePng(spec, png, error);
}

} // namespace qotool
