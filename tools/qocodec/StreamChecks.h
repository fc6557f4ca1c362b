#pragma once
// Completeness checks for encoded input. The library decoders return what
// they could decode from damaged data; these tell the tool whether that was
// all of it, so a cut or damaged file is reported instead of written short.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qocodec {

// True when `data` holds a whole zlib stream whose check value matches.
// `trailing` receives the count of bytes after the stream's end.
bool ZlibStreamComplete(const std::string& data, size_t& trailing);

// True when `data` is a sequence of QuickLZ block headers that exactly covers
// it; `decoded` receives the sum of the lengths the headers promise, in 64
// bits: in a 32-bit size_t a sum past 4 GiB wraps to a length that may match
// what the decoder gave before it refused a block.
bool QuickLzBlocksCover(const std::string& data, uint64_t& decoded);

} // namespace qocodec
