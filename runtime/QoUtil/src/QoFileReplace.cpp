/*
 * Passes one descriptor through create, write, fsync and close, and lets the rename happen only
 * when all of them succeeded; otherwise the temporary file is unlinked. Process id and a shared
 * counter keep the names of concurrent writers apart.
 */
#include "QoFileReplace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kNameAttempts = 16;

std::atomic<unsigned> g_tempCounter { 0 };

// A new, exclusively created file in the target's folder (rename() does not
// cross file systems); -1 when none can be made.
int CreateTemp(const StringT& path, StringT& tempPath)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        tempPath.Format("%s.%d-%u.tmp", path.c_str(), static_cast<int>(getpid()), g_tempCounter.fetch_add(1));
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; any other error ends the loop with -1.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteAll(int fd, const char* data, size_t size, long writeLimit)
{
    size_t room = writeLimit < 0 ? size : static_cast<size_t>(writeLimit);
    while (size > 0) {
        // Checked while bytes remain: a limit of 10 passes 10 bytes, but with 11 it writes 10 and
        // then fails.
        if (room == 0) {
            errno = ENOSPC;
            return false;
        }
        const ssize_t written = write(fd, data, size < room ? size : room);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
        room -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

bool QoReplaceFile(const StringT& path, const char* data, size_t size, long writeLimit)
{
    StringT tempPath;
    const int fd = CreateTemp(path, tempPath);
    if (fd < 0)
        return false;
    bool complete = WriteAll(fd, data, size, writeLimit) && fsync(fd) == 0;
    // close() stands first so that the descriptor is released even after a failed write.
    complete = close(fd) == 0 && complete;
    if (complete && std::rename(tempPath.c_str(), path.c_str()) == 0)
        return true;
    unlink(tempPath.c_str());
    return false;
}
