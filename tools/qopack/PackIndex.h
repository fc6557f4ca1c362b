#pragma once
// The header and index table of a package, read with every offset checked.

#include "PackFormat.h"
#include "PackSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qopack {

struct PackIndex {
    unsigned char magic[4] = {};
    int32_t count = 0;
    uint32_t indexOffset = 0;
    uint64_t fileSize = 0;
    std::vector<PackEntry> entries; // in table order
};

// Reads the header and the N index entries. False with a one-line reason in
// `error` when the header is short, N is negative, the index does not lie
// wholly inside the file or takes 4 GiB or more (as the runtime, which could
// not hold it). The entries themselves are not checked.
bool ReadPackIndex(const PackSource& source, PackIndex& index, std::string& error);

// Whether the header carries qopack's magic (then entry word 12-15 is a CRC-32).
bool HasQoPackMagic(const PackIndex& index);

// The entry the runtime serves for `id`: the last one in the table; null if none.
const PackEntry* FindEntry(const PackIndex& index, uint32_t id);

// Whether the entry's bytes lie wholly inside the file.
bool EntryInFile(const PackIndex& index, const PackEntry& entry);

} // namespace qopack
