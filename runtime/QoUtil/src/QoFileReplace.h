#pragma once
// Replaces a file's whole content so that a reader sees either the old file or
// the complete new one: the text goes to a new file beside the target, is
// flushed to the disk and then renamed over the target.

#include "StringT.h"

#include <cstddef>

// False, with the target untouched and no temporary file left, when any step
// fails. `writeLimit` >= 0 makes the write stop with a full-disk error once
// that many bytes are written (a test seam); negative: no limit.
bool QoReplaceFile(const StringT& path, const char* data, size_t size, long writeLimit);
