#pragma once
// QuickLZ 1.5.0 block codec, compression level 1, no streaming buffer: every
// block stands alone. Blocks are byte-identical to the original library's.

#include <cstddef>

// The original writes different (equally valid) blocks in 32-bit and 64-bit
// builds; by default this codec follows the platform it runs on.
constexpr bool kQlzNativeWidth32 = sizeof(void*) == 4;

// Largest input one block may hold.
constexpr size_t kQlzMaxInput = 0xFFFFFFFFu - 400u;

// A block never exceeds its input length plus this many bytes.
constexpr size_t kQlzBlockOverhead = 400;

// Writes the block for in[0..n) to out, which must hold n + kQlzBlockOverhead
// bytes, and returns the block's length. 0 (nothing written) when n is 0 or
// above kQlzMaxInput, or when working memory cannot be allocated.
size_t QlzCompressBlock(
    const unsigned char* in, size_t n, unsigned char* out, bool width32 = kQlzNativeWidth32);

// Reads the header of the block at block[0..avail): its total length
// (header included) and its decoded length. False when avail cannot hold a
// header, the flags byte is not one this codec writes, or the total length
// is shorter than the header or longer than avail.
bool QlzReadHeader(const unsigned char* block, size_t avail, size_t* blockLen, size_t* decodedLen);

// Decodes the block at block[0..avail) into out[0..outCap) and returns the
// decoded length. 0 when the header does not fit, the decoded length exceeds
// outCap, the body runs out before producing it, a match names an unfilled
// table slot or reaches past the decoded length, or memory runs out. Never
// reads or writes outside the two buffers.
size_t QlzDecompressBlock(const unsigned char* block, size_t avail, unsigned char* out, size_t outCap);
