#include "FileUtilsImpl.h"

#include "QoFileAccess.h"

#include <climits>
#include <engine/Log.h>
#include <new>

namespace {

// QoFRead answers the count it read as an int, so a longer file could not be
// told from an error or a short read; nor could a 32-bit build allocate it.
constexpr long kMaxFileLength = INT_MAX;

unsigned char* Fail(const char* path)
{
    engine::Log("Failed to load file '%s'.", path ? path : "(null)");
    return nullptr;
}

} // namespace

CFileUtilsImpl& CFileUtilsImpl::GetInstance()
{
    static CFileUtilsImpl s_instance;
    return s_instance;
}

const char* CFileUtilsImpl::fullPathForFilename(const char* path)
{
    return path;
}

bool CFileUtilsImpl::isFileExist(const char* path)
{
    return path && QoFCheck(path, QOFT_ANY) != 0;
}

unsigned char* CFileUtilsImpl::getFileData(const char* path, const char*, unsigned long* size)
{
    unsigned long ignored = 0;
    unsigned long& length = size ? *size : ignored;
    length = 0;
    if (!path)
        return Fail(path);
    void* handle = nullptr;
    if (QoFOpen(path, handle) != QOR_OK) {
        QoFClose(handle);
        return Fail(path);
    }
    const long claimed = QoFGetLen(handle);
    if (claimed > 0)
        length = static_cast<unsigned long>(claimed);
    if (claimed <= 0 || claimed > kMaxFileLength) {
        QoFClose(handle);
        return Fail(path);
    }
    unsigned char* buffer = new (std::nothrow) unsigned char[static_cast<size_t>(claimed)];
    if (!buffer) {
        QoFClose(handle);
        return Fail(path);
    }
    const int got = QoFRead(buffer, 1, static_cast<unsigned>(claimed), handle);
    QoFClose(handle);
    // A loose file that shrank since it was opened (or one whose size is only
    // nominal) would leave the rest of the block unwritten: never hand that
    // out as the file.
    if (got != claimed) {
        delete[] buffer;
        return Fail(path);
    }
    return buffer;
}
