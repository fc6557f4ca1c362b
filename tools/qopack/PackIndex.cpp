/*
 * Loads a package's header and index table into memory and answers lookups on them. ReadPackIndex
 * fills a PackIndex from any PackSource, and the other functions work on that result without
 * reading again. Loading checks where the table lies but not what its entries point to, so a
 * caller must pass an entry through EntryInFile before reading its data.
 */
#include "PackIndex.h"

#include "StringT.h"

#include <cstdint>
#include <cstring>

namespace qopack {

bool ReadPackIndex(const PackSource& source, PackIndex& index, std::string& error)
{
    // Clears what an earlier read left. After a failure the header fields may already be filled
    // while entries is empty.
    index = PackIndex();
    index.fileSize = source.Size();
    unsigned char header[kHeaderSize];
    if (!source.Read(0, header, sizeof(header))) {
        error = StringT().Format("header: the file is %llu bytes, shorter than the %llu-byte header",
            static_cast<unsigned long long>(index.fileSize), static_cast<unsigned long long>(kHeaderSize));
        return false;
    }
    std::memcpy(index.magic, header, sizeof(index.magic));
    index.count = static_cast<int32_t>(QoGetLe32(header + 4));
    index.indexOffset = QoGetLe32(header + 8);
    if (index.count < 0) {
        error = StringT().Format("header: entry count %d is negative", index.count);
        return false;
    }
    // The negative count is already refused, and 64 bits are enough: the largest count,
    // 2147483647, needs 34359738352 bytes, and adding a 32-bit offset cannot wrap.
    const uint64_t tableSize = static_cast<uint64_t>(index.count) * kEntrySize;
    const uint64_t tableEnd = index.indexOffset + tableSize;
    // An end equal to the file size is accepted: 2 entries at offset 100 fit a file of 132 bytes.
    if (tableEnd > index.fileSize) {
        error = StringT().Format(
            "index: %d entries at offset %u end at %llu, past the end of the file (%llu bytes)", index.count,
            index.indexOffset, static_cast<unsigned long long>(tableEnd),
            static_cast<unsigned long long>(index.fileSize));
        return false;
    }
    // The runtime's reader holds the index in one block of 32-bit size and
    // refuses a larger one; so does the tool, whose size_t may be 32-bit too.
    if (tableSize > UINT32_MAX) {
        error = StringT().Format("index: %d entries take %llu bytes, more than a package index can hold",
            index.count, static_cast<unsigned long long>(tableSize));
        return false;
    }
    std::vector<unsigned char> table(static_cast<size_t>(tableSize));
    // With a count of 0 this reads zero bytes and succeeds, which leaves entries empty.
    if (!source.Read(index.indexOffset, table.data(), table.size())) {
        error = StringT().Format("index: cannot read %llu bytes at offset %u",
            static_cast<unsigned long long>(tableSize), index.indexOffset);
        return false;
    }
    index.entries.resize(static_cast<size_t>(index.count));
    for (size_t i = 0; i < index.entries.size(); ++i) {
        const unsigned char* raw = table.data() + i * kEntrySize;
        index.entries[i]
            = PackEntry { QoGetLe32(raw), QoGetLe32(raw + 4), QoGetLe32(raw + 8), QoGetLe32(raw + 12) };
    }
    return true;
}

bool HasQoPackMagic(const PackIndex& index)
{
    return std::memcmp(index.magic, kMagic, sizeof(kMagic)) == 0;
}

const PackEntry* FindEntry(const PackIndex& index, uint32_t id)
{
    // Searches from the back so that the last of several entries with one id wins. The returned
    // pointer leads into index.entries and is valid only while that vector is unchanged.
    for (auto it = index.entries.rbegin(); it != index.entries.rend(); ++it) {
        if (it->id == id)
            return &*it;
    }
    return nullptr;
}

bool EntryInFile(const PackIndex& index, const PackEntry& entry)
{
    // Widening the offset first keeps the sum from wrapping: 0xFFFFFFF0 plus 0x20 is 0x100000010
    // and not 0x10.
    return uint64_t(entry.offset) + entry.size <= index.fileSize;
}

} // namespace qopack
