#pragma once
// Number cells: reading a CSV text into a cell's little-endian bytes with the
// checks a table needs, writing a cell back as text, and the key order.

#include "KFDBSystem.h"

#include <string>

namespace qotable {

// Encodes `text` as a cell of the numeric column `field` into `out` (its
// CellWidth bytes). Integers are decimal with an optional sign and must fit
// the width; floats must parse completely to a finite value of their width.
// When the column's limits are not both 0 the value must lie within them.
// False with the reason in `why`.
bool EncodeNumber(const KFDB_FIELD& field, const std::string& text, unsigned char* out, std::string& why);

// The shortest decimal text that reads back as the same cell value.
std::string FormatNumber(KFDB_FIELD_TYPE type, const unsigned char* cell);

// Orders two numeric cells of `type` by value (<0, 0, >0).
int CompareNumbers(KFDB_FIELD_TYPE type, const unsigned char* a, const unsigned char* b);

// Whether `text` is well-formed UTF-8 without NUL bytes (a text cell ends at
// its first NUL, so one inside would cut it).
bool CheckText(const std::string& text, std::string& why);

// `text` with control bytes, quotes and backslashes shown as escapes, fit for
// one line of an error message.
std::string Printable(const std::string& text);

} // namespace qotable
