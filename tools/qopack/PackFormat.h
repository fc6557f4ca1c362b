#pragma once
// The package layout qopack writes and reads. All integers are unsigned 32-bit
// little-endian; offsets are absolute from the start of the file.
//
//   header  (12 bytes)  0: magic "QPK1"   4: N (signed entry count)   8: index offset
//   data                each file's bytes, in sorted path order, back to back
//   index   (N x 16)    0: id   4: data offset   8: size   12: CRC-32 of the file's bytes
//
// The runtime reader ignores the magic and the fourth entry word; qopack fills
// them so `verify` can tell its own packages and check their contents. Words
// are read and written with QoGetLe32 / QoPutLe32.

#include "QoBytes.h"

#include <cstdint>

namespace qopack {

constexpr char kMagic[4] = { 'Q', 'P', 'K', '1' };
constexpr uint64_t kHeaderSize = 12;
constexpr uint64_t kEntrySize = 16;

struct PackEntry {
    uint32_t id = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t crc = 0;
};

} // namespace qopack
