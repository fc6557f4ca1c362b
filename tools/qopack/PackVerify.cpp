/*
 * Checks a package in layers, passing one line per problem to the sink and adding up the counts
 * the checks return. The index is read first, and if that fails nothing else runs because the
 * other checks all walk its entries. Ranges, duplicate ids and overlaps are judged from the index
 * alone; checksums come last, read the entry data through the source, and run only when the magic
 * is qopack's own.
 */
#include "PackVerify.h"

#include "PackIndex.h"
#include "StringT.h"

#include <algorithm>
#include <vector>
#include <zlib.h>

namespace qopack {

namespace {

using ull = unsigned long long;

StringT EntryName(const PackIndex& index, size_t i)
{
    return StringT().Format("entry %llu (id 0x%08X)", static_cast<ull>(i), index.entries[i].id);
}

// A byte range of the file that must not share bytes with another.
struct Region {
    // The range is half-open: end is one past the last byte, so regions that merely touch do not
    // overlap, and messages print end - 1.
    uint64_t begin;
    uint64_t end;
    StringT name;
};

// Sums offset and size in 64 bits for the message, since two 32-bit values can pass 4 GiB and
// would wrap to a small number.
uint64_t CheckRanges(const PackIndex& index, const ProblemSink& sink)
{
    uint64_t problems = 0;
    for (size_t i = 0; i < index.entries.size(); ++i) {
        const PackEntry& entry = index.entries[i];
        if (EntryInFile(index, entry))
            continue;
        sink(StringT().Format("%s: data at %u, %u bytes, ends at %llu, past the end of the file (%llu bytes)",
            EntryName(index, i).c_str(), entry.offset, entry.size,
            static_cast<ull>(uint64_t(entry.offset) + entry.size), static_cast<ull>(index.fileSize)));
        ++problems;
    }
    return problems;
}

// Sorts entry numbers rather than entries, so equal ids become neighbours while the messages can
// still name index positions. Three entries with one id give two problems, each naming the copy
// just before it.
uint64_t CheckDuplicates(const PackIndex& index, const ProblemSink& sink)
{
    std::vector<size_t> order(index.entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stability keeps equal ids in index order, so order[k - 1] is always the earlier entry of a
    // pair.
    std::stable_sort(order.begin(), order.end(),
        [&](size_t a, size_t b) { return index.entries[a].id < index.entries[b].id; });
    uint64_t problems = 0;
    for (size_t k = 1; k < order.size(); ++k) {
        if (index.entries[order[k]].id != index.entries[order[k - 1]].id)
            continue;
        sink(StringT().Format("%s: same id as entry %llu; the later one is used",
            EntryName(index, order[k]).c_str(), static_cast<ull>(order[k - 1])));
        ++problems;
    }
    return problems;
}

// One sweep in offset order; each region that starts inside an earlier one is
// reported against the earlier region reaching furthest, so the output stays
// linear in the number of entries.
uint64_t CheckOverlaps(const PackIndex& index, const ProblemSink& sink)
{
    std::vector<Region> regions;
    regions.reserve(index.entries.size() + 2);
    regions.push_back(Region { 0, kHeaderSize, "the header" });
    const uint64_t tableSize = uint64_t(index.entries.size()) * kEntrySize;
    // Empty regions are left out here and below: they hold no bytes to share, and end - 1 would
    // fall before begin in the message.
    if (tableSize)
        regions.push_back(Region { index.indexOffset, index.indexOffset + tableSize, "the index" });
    for (size_t i = 0; i < index.entries.size(); ++i) {
        const PackEntry& entry = index.entries[i];
        if (entry.size)
            regions.push_back(
                Region { entry.offset, uint64_t(entry.offset) + entry.size, EntryName(index, i) });
    }
    std::stable_sort(
        regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.begin < b.begin; });
    uint64_t problems = 0;
    // Position of the region reaching furthest so far. With ranges 0-100, 10-20 and 50-60, the
    // third is compared with the first; comparing it only with its neighbour 10-20 would miss the
    // overlap.
    size_t widest = 0;
    for (size_t k = 1; k < regions.size(); ++k) {
        const Region& region = regions[k];
        const Region& earlier = regions[widest];
        if (region.begin < earlier.end) {
            sink(StringT().Format("%s: bytes %llu-%llu overlap %s (bytes %llu-%llu)", region.name.c_str(),
                static_cast<ull>(region.begin), static_cast<ull>(region.end - 1), earlier.name.c_str(),
                static_cast<ull>(earlier.begin), static_cast<ull>(earlier.end - 1)));
            ++problems;
        }
        if (region.end > earlier.end)
            widest = k;
    }
    return problems;
}

// Streams the data through a fixed buffer, so memory use does not grow with the entry. An entry of
// 100000 bytes is read as 65536 and then 34464; an empty one reads nothing and yields 0. On a
// failed read crc is left untouched.
bool ComputeCrc(const PackSource& source, const PackEntry& entry, uint32_t& crc)
{
    unsigned char buffer[64 * 1024];
    uLong value = crc32(0, Z_NULL, 0);
    uint64_t done = 0;
    while (done < entry.size) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(sizeof(buffer), entry.size - done));
        if (!source.Read(entry.offset + done, buffer, chunk))
            return false;
        value = crc32(value, buffer, static_cast<uInt>(chunk));
        done += chunk;
    }
    crc = static_cast<uint32_t>(value);
    return true;
}

uint64_t CheckChecksums(const PackSource& source, const PackIndex& index, const ProblemSink& sink)
{
    uint64_t problems = 0;
    for (size_t i = 0; i < index.entries.size(); ++i) {
        const PackEntry& entry = index.entries[i];
        // CheckRanges has already counted this entry, and its data cannot be read in full.
        if (!EntryInFile(index, entry))
            continue;
        uint32_t actual = 0;
        if (!ComputeCrc(source, entry, actual)) {
            sink(StringT().Format("%s: cannot read its data", EntryName(index, i).c_str()));
            ++problems;
        } else if (actual != entry.crc) {
            sink(StringT().Format("%s: checksum 0x%08X does not match its data (0x%08X)",
                EntryName(index, i).c_str(), entry.crc, actual));
            ++problems;
        }
    }
    return problems;
}

} // namespace

uint64_t VerifyPackage(const PackSource& source, const ProblemSink& sink)
{
    PackIndex index;
    std::string error;
    // An unreadable index counts as exactly one problem, with the reader's reason as its line.
    if (!ReadPackIndex(source, index, error)) {
        sink(error);
        return 1;
    }
    uint64_t problems = 0;
    const bool ownPackage = HasQoPackMagic(index);
    if (!ownPackage) {
        sink(StringT().Format(
            "header: magic bytes %02X %02X %02X %02X are not \"QPK1\"; checksums not checked", index.magic[0],
            index.magic[1], index.magic[2], index.magic[3]));
        ++problems;
    }
    problems += CheckRanges(index, sink);
    problems += CheckDuplicates(index, sink);
    problems += CheckOverlaps(index, sink);
    if (ownPackage)
        problems += CheckChecksums(source, index, sink);
    return problems;
}

} // namespace qopack
