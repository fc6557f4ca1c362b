// Opens the input as a package file and reads every entry, whole and in
// ranges. Anything the reader serves must be the input's own bytes at the
// entry's place; a damaged entry must fail without reading.
#include "FuzzRuntime.h"
#include "QoFileAccess.h"
#include "QoPackage.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_folder;
const char kName[] = "input.pak";

void Require(bool condition)
{
    // A trap ends the process, so the fuzzer keeps the input that broke the check.
    if (!condition)
        __builtin_trap();
}

bool WriteInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen((g_folder + "/" + kName).c_str(), "wb");
    if (!file)
        return false;
    // The file is closed even after a short write, and a failing close counts as failure because
    // buffered bytes may only reach the disk there.
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

void ReadRange(CQoPackage& package, const QoPackageEntry& entry, const uint8_t* data, size_t size,
    unsigned offset, unsigned count)
{
    // Sums are taken in 64 bits: offset 0xFFFFFFFF plus count 2 would wrap to 1 in 32 bits and
    // pass as inside the entry.
    const bool inFile = static_cast<uint64_t>(entry.dwOffset) + entry.dwSize <= size;
    const bool inEntry = static_cast<uint64_t>(offset) + count <= entry.dwSize;
    // A request the entry cannot hold fails before touching the buffer, so a
    // small buffer is enough to show it.
    std::vector<uint8_t> buffer(inEntry && inFile ? count : 1);
    // Goes in as the bytes wanted and comes back as the bytes read, which must be 0 on failure.
    unsigned got = count;
    const unsigned result = package.ReadEntry(entry, "fuzz", buffer.data(), got, offset);
    // The range is judged first, so a request that is outside the entry must answer QOR_RANGE even
    // when the entry also runs past the file.
    if (!inEntry) {
        Require(result == QOR_RANGE && got == 0);
    } else if (!inFile) {
        Require(result == QOR_READ && got == 0);
    } else {
        Require(result == QOR_OK && got == count);
        // With a count of 0 the vector is empty and its pointer may be null, so memcmp is skipped.
        Require(count == 0 || std::memcmp(buffer.data(), data + entry.dwOffset + offset, count) == 0);
    }
}

void RemoveFolder()
{
    // rmdir only removes an empty folder, so the file goes first.
    unlink((g_folder + "/" + kName).c_str());
    rmdir(g_folder.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QoFuzzStartRuntime();
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/qofuzz-package-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    g_folder = pattern;
    std::atexit(&RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteInput(data, size))
        return 0;
    CQoPackage package(g_folder.c_str());
    if (package.Open(kName) == QOR_OK) {
        Require(package.GetFileAmount() <= static_cast<unsigned>(package.GetEntryCount()));
        for (int32_t n = 0; n < package.GetEntryCount(); ++n) {
            const QoPackageEntry* entry = package.FindId(package.GetEntry(n)->dwId);
            Require(entry != nullptr);
            const unsigned length = entry->dwSize;
            // For a length of 7 these read 0 to 7 twice, then 4 bytes from 3; the next two
            // requests start at or past the end and must fail.
            ReadRange(package, *entry, data, size, 0, length);
            ReadRange(package, *entry, data, size, 0, length < 16 ? length : 16);
            ReadRange(package, *entry, data, size, length / 2, length - length / 2);
            ReadRange(package, *entry, data, size, length, 1);
            ReadRange(package, *entry, data, size, 0xFFFFFFFFu, 2);
            // At length 0, length - 1 would wrap to 0xFFFFFFFF.
            if (length > 0)
                ReadRange(package, *entry, data, size, length - 1, 1);
        }
    }
    // Close must succeed whether or not Open did.
    Require(package.Close() == QOR_OK);
    Require(package.GetFileAmount() == 0);
    return 0;
}
