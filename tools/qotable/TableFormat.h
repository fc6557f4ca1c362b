#pragma once
// The table file's fixed parts, shared by the writer and the reader of the
// tool. Integers are little-endian and nothing is aligned.

#include "KFDBSystem.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qotable {

constexpr char kSignature[15] = "COPYRIGHT@SQL1"; // 14 characters and the NUL
constexpr uint32_t kFormatConstant = 0x01332C02;
constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 5; // type byte, name offset

// Width of a cell of `type` in a record; 0 for a byte that names no type.
unsigned CellWidth(int type);
// "T_UINT" and so on; null for a byte that names no type.
const char* TypeName(int type);
// The type called `name` (as TypeName spells it).
bool TypeFromName(const std::string& name, KFDB_FIELD_TYPE& type);

void PutU32(std::string& out, uint32_t value);
void PutU32At(std::string& out, size_t offset, uint32_t value);
uint32_t GetU32(const char* at);

} // namespace qotable
