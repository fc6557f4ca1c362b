#pragma once
// Whole-string codecs and the zip extractor scripts reach. The string codecs
// keep their state on the call's stack and may run on any thread; bad data
// yields an empty or partial result, never an exception.

#include "StringT.h"

namespace Qo {
namespace Zlib {

// The zlib stream (header, deflate data, Adler-32) of data; empty for empty.
StringT Deflate(const StringT& data);

// The bytes decoded from a zlib stream. Stops at the stream's end (later bytes
// are ignored) or at damaged data, returning what was decoded before.
StringT Inflate(const StringT& data);

} // namespace Zlib

namespace QuickLZ {

// One independent QuickLZ block per 262,144-byte chunk of data, concatenated.
StringT Deflate(const StringT& data);

// The concatenated contents of a block sequence. Stops at the first block
// that is damaged or runs past the input, returning what came before.
StringT Inflate(const StringT& data);

} // namespace QuickLZ
} // namespace Qo

// Extracts zipFile into folder, overwriting files. When zipFile cannot be
// opened the name with ".zip" appended is tried. Entries whose names would
// leave the folder are skipped. Returns 1 when the archive cannot be opened,
// else 0 (also when folder is not an existing folder; nothing is extracted
// then). Progress and per-entry errors are printed to stdout.
int QoUnzip(const char* zipFile, const char* folder);
