#pragma once
// Completeness checks for encoded input. The library decoders return what
// they could decode from damaged data; these tell the tool whether that was
// all of it, so a cut or damaged file is reported instead of written short.

#include <cstddef>
#include <string>

namespace qocodec {

// True when `data` holds a whole zlib stream whose check value matches.
// `trailing` receives the count of bytes after the stream's end.
bool ZlibStreamComplete(const std::string& data, size_t& trailing);

// True when `data` is a sequence of QuickLZ block headers that exactly covers
// it; `decoded` receives the sum of the lengths the headers promise.
bool QuickLzBlocksCover(const std::string& data, size_t& decoded);

} // namespace qocodec
