/*
 * Streams the source files into one package and then writes the manifest that names them. Room for
 * the header is reserved first, each file is appended while its index entry is filled in, the
 * index follows the data, and the header is patched in at the start. Both outputs are finished
 * before either is committed, so a failure while copying or writing returns before anything is
 * committed.
 */
#include "PackWriter.h"

#include "Manifest.h"
#include "OutputFile.h"
#include "PackFormat.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace qopack {

namespace {

// Every offset and size in the format is 32-bit.
constexpr uint64_t kMaxOffset = std::numeric_limits<uint32_t>::max();

// Owns one descriptor and closes it on destruction, which covers every early return in CopyFile.
// Open is meant to be called once per object, as a second call would overwrite the descriptor.
class InputFile {
public:
    ~InputFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int fd() const { return m_fd; }
    bool Open(const SourceFile& file, std::string& error)
    {
        // The walk skipped links; O_NOFOLLOW keeps a link swapped in since then out.
        m_fd = open(file.diskPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info = {};
        // The type is checked on the opened descriptor, not on the path, so the answer is about
        // the very file that will be read.
        if (m_fd < 0 || fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            error = "cannot read " + PrintablePath(file.path) + ": "
                + (m_fd < 0 ? std::strerror(errno) : "not a regular file");
            return false;
        }
        return true;
    }

private:
    int m_fd = -1;
};

// Appends one file at position and fills its entry. Size and checksum come from the bytes read, so
// they match the package even if the file changes meanwhile. position moves only on success; an
// empty file leaves it alone and gets size 0 and checksum 0.
bool CopyFile(
    const SourceFile& file, OutputFile& out, uint64_t& position, PackEntry& entry, std::string& error)
{
    InputFile in;
    if (!in.Open(file, error))
        return false;
    entry = PackEntry { file.id, static_cast<uint32_t>(position), 0, 0 };
    uLong crc = crc32(0, Z_NULL, 0);
    uint64_t copied = 0;
    unsigned char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(in.fd(), buffer, sizeof(buffer));
        // A signal interrupted the read before any data arrived, so it is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = "cannot read " + PrintablePath(file.path) + ": " + std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        copied += static_cast<uint64_t>(got);
        // Tested before writing and before the 32-bit casts below. It also keeps position within
        // range for the next file's offset cast.
        if (position + copied > kMaxOffset) {
            error = "the package would pass 4 GiB at " + PrintablePath(file.path);
            return false;
        }
        crc = crc32(crc, buffer, static_cast<uInt>(got));
        if (!out.Write(buffer, static_cast<size_t>(got), error))
            return false;
    }
    entry.size = static_cast<uint32_t>(copied);
    entry.crc = static_cast<uint32_t>(crc);
    position += copied;
    return true;
}

// Appends the table at the current end of the output, which must be indexOffset, then overwrites
// the blank header at offset 0. Entries keep the order of the collected files.
bool WriteIndex(
    const std::vector<PackEntry>& entries, uint64_t indexOffset, OutputFile& out, std::string& error)
{
    if (indexOffset + entries.size() * kEntrySize > kMaxOffset
        || entries.size() > uint64_t(std::numeric_limits<int32_t>::max())) {
        error = "the package would pass 4 GiB in its index";
        return false;
    }
    std::vector<unsigned char> table(entries.size() * kEntrySize);
    for (size_t i = 0; i < entries.size(); ++i) {
        unsigned char* raw = table.data() + i * kEntrySize;
        QoPutLe32(raw, entries[i].id);
        QoPutLe32(raw + 4, entries[i].offset);
        QoPutLe32(raw + 8, entries[i].size);
        QoPutLe32(raw + 12, entries[i].crc);
    }
    unsigned char header[kHeaderSize];
    std::memcpy(header, kMagic, sizeof(kMagic));
    QoPutLe32(header + 4, static_cast<uint32_t>(entries.size()));
    QoPutLe32(header + 8, static_cast<uint32_t>(indexOffset));
    return out.Write(table.data(), table.size(), error) && out.WriteAt(0, header, sizeof(header), error);
}

} // namespace

bool WritePackage(const std::string& out, const std::vector<SourceFile>& files, std::string& error)
{
    OutputFile package;
    if (!package.Begin(out, error))
        return false;
    // The header is written last, once the index offset is known.
    const unsigned char blank[kHeaderSize] = {};
    if (!package.Write(blank, sizeof(blank), error))
        return false;
    std::vector<PackEntry> entries(files.size());
    uint64_t position = kHeaderSize;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!CopyFile(files[i], package, position, entries[i], error))
            return false;
    }
    if (!WriteIndex(entries, position, package, error) || !package.Finish(error))
        return false;
    OutputFile manifest;
    const std::string text = ManifestText(files);
    return manifest.Begin(ManifestPath(out), error) && manifest.Write(text.data(), text.size(), error)
        && manifest.Finish(error) && package.Commit(error) && manifest.Commit(error);
}

} // namespace qopack
