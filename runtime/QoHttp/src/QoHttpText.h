#pragma once
// The text rules of the response parser: token splitting, trimming and the
// number readers, bounded by the text they are given.

#include "StringT.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Splits `text` at runs of characters of `set`. Leading and trailing runs
// yield no empty token. With `limit` >= 2, after limit - 1 tokens the rest of
// the text, from the next character not in `set`, is the last token; 0 means
// no limit. An empty text yields nothing.
std::vector<StringT> HttpSplit(const StringT& text, const char* set, size_t limit);

// `text` without blanks, tabs and CRs at either end.
StringT HttpTrim(const StringT& text);

// Largest value the number readers give; every size that can arrive is far
// below it.
constexpr int64_t kHttpNumberCap = INT64_C(1) << 62;

// `value` limited to the 32-bit range the records and download sizes count in.
int32_t HttpClamp32(int64_t value);

// The decimal number at the start of [begin, end) as atoi reads it (leading
// white space, a sign, digits up to the first other character or NUL); 0
// without digits. Magnitudes past kHttpNumberCap give the cap, with its sign.
int64_t HttpReadDecimal(const char* begin, const char* end);

// The hexadecimal number at the start of [begin, end) as strtol with base 16
// reads it (white space, sign, an optional 0x, hex digits up to the first
// other character or NUL); 0 without digits. Saturates like HttpReadDecimal.
int64_t HttpReadHex(const char* begin, const char* end);
