/*
 * Reads byte ranges from memory or from an open file, with InRange as the common test before any
 * byte is copied. FileSource uses pread and keeps no position, so reads may come in any order.
 * Until Open succeeds, its reads fail.
 */
#include "PackSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qopack {

namespace {

// Subtracts instead of adding, so a huge offset cannot wrap. With size 100 and offset 90, a count
// of 10 passes and 11 fails. The first test must stay first, as it keeps the difference from going
// below zero.
bool InRange(uint64_t offset, size_t count, uint64_t size)
{
    return offset <= size && count <= size - offset;
}

} // namespace

bool MemorySource::Read(uint64_t offset, void* buffer, size_t count) const
{
    if (!InRange(offset, count, m_size))
        return false;
    // memcpy requires valid pointers even for zero bytes, and an empty block may have a null one.
    if (count)
        std::memcpy(buffer, m_data + offset, count);
    return true;
}

FileSource::~FileSource()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool FileSource::Open(const std::string& path, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info = {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        error = path + " is not a regular file";
        return false;
    }
    // The old file is closed only after the new one has passed its checks, so a failed Open leaves
    // the source as it was.
    if (m_fd >= 0)
        close(m_fd);
    m_fd = fd;
    m_size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool FileSource::Read(uint64_t offset, void* buffer, size_t count) const
{
    if (m_fd < 0 || !InRange(offset, count, m_size))
        return false;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    while (count) {
        const ssize_t got = pread(m_fd, out, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means that the file has shrunk since Open; without this case the loop would not
        // end.
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace qopack
