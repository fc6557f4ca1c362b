#pragma once
// Path functions of the file layer, and the path hash that names packages and
// the files inside them.

#include "StringT.h"

#include <cstdint>

class CQoFpCommon {
public:
    // Backslashes to slashes, runs of slashes collapsed, leading slashes
    // removed; letter case kept. False for an empty path.
    static bool TidyFileName(StringT& out, const char* path);
    // TidyFileName of `path` (`length` bytes) into `out`, which has room for
    // `length` bytes (tidying never lengthens); answers the tidied length and
    // writes no terminator. `out` must not overlap `path`.
    static size_t TidyFileName(char* out, const char* path, size_t length);
    // A-Z lowered; every other byte kept.
    static void LowerFileName(StringT& path);
    // The hash of the first 256 bytes of `text`.
    static uint32_t StringToId(const char* text);
    // StringToId of the tidied, lower-cased path; 0 for null.
    static uint32_t FileNameToId(const char* path);
    // FileNameToId of a path that is tidy already (`length` bytes, no
    // terminator needed): it is only lowered and hashed.
    static uint32_t TidyNameToId(const char* tidy, size_t length);
    // The text between the last '/' (or the start) and the last '.'; false
    // without a '.'.
    static bool GetFileName(StringT& out, const char* path);
    // True for an existing entry that is not a directory; `size` gets its length.
    static bool FileIsExist(const char* path, unsigned* size);
};
