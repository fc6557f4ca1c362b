/*
 * Writes a file in stages: Begin creates the temporary, Write and WriteAt fill it, Finish syncs
 * and closes it, and Commit renames it. The calls must come in that order, as each relies on the
 * state left by the one before. m_fd and m_temp also tell the destructor what is left to undo.
 */
#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qopack {

OutputFile::~OutputFile()
{
    if (m_fd >= 0)
        close(m_fd);
    if (!m_temp.empty())
        unlink(m_temp.c_str());
}

// Reads errno, so it must be called directly after the call that failed.
bool OutputFile::Fail(const char* what, std::string& error)
{
    error = std::string("cannot ") + what + " " + m_target + ": " + std::strerror(errno);
    return false;
}

bool OutputFile::Begin(const std::string& target, std::string& error)
{
    m_target = target;
    // The temporary shares the target's folder because rename works only within one filesystem.
    std::string pattern = target + ".tmp-XXXXXX";
    m_fd = mkstemp(&pattern[0]);
    if (m_fd < 0)
        return Fail("create a temporary file for", error);
    m_temp = pattern;
    // mkstemp makes the file private; a package is an ordinary file.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 turns 0666
    // into 0644.
    umask(mask);
    if (fchmod(m_fd, 0666 & ~mask) != 0)
        return Fail("set the mode of", error);
    return true;
}

bool OutputFile::Write(const void* data, size_t size, std::string& error)
{
    const char* bytes = static_cast<const char*>(data);
    while (size) {
        // write may take fewer bytes than asked, so the loop goes on with the rest.
        const ssize_t done = write(m_fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return Fail("write", error);
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

bool OutputFile::WriteAt(uint64_t offset, const void* data, size_t size, std::string& error)
{
    // The position stays behind these bytes, so a later Write continues there and not at the end
    // of the file.
    if (lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        return Fail("seek in", error);
    return Write(data, size, error);
}

bool OutputFile::Finish(std::string& error)
{
    if (fsync(m_fd) != 0)
        return Fail("flush", error);
    const int fd = m_fd;
    // Cleared before the result of close is known, so the destructor cannot close the same number
    // again.
    m_fd = -1;
    if (close(fd) != 0)
        return Fail("close", error);
    return true;
}

bool OutputFile::Commit(std::string& error)
{
    if (std::rename(m_temp.c_str(), m_target.c_str()) != 0)
        return Fail("rename into place", error);
    m_temp.clear();
    return true;
}

} // namespace qopack
