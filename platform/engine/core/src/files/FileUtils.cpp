#include "engine/FileUtils.h"

#include "QoFileAccess.h"
#include "engine/Notification.h"

#include <climits>
#include <new>

namespace engine {

namespace {

// The file access layer reports whole items as an int, so a longer file
// cannot be read in one call; the bound also keeps the length within size_t
// and unsigned on a 32-bit device.
constexpr long kMaxFileLength = INT_MAX;

// The whole file through the file access layer, or null. Everything it uses
// is local or locked by the layer, so loader threads may read at once.
unsigned char* ReadThroughFileLayer(const char* path, unsigned long& length)
{
    if (!path || !*path)
        return nullptr;
    void* handle = nullptr;
    if (QoFOpen(path, handle) != QOR_OK || !handle)
        return nullptr;
    const long fileLength = QoFGetLen(handle);
    if (fileLength <= 0 || fileLength > kMaxFileLength) {
        QoFClose(handle);
        return nullptr;
    }
    const unsigned count = static_cast<unsigned>(fileLength);
    unsigned char* bytes = new (std::nothrow) unsigned char[count];
    if (!bytes) {
        QoFClose(handle);
        return nullptr;
    }
    const int got = QoFRead(bytes, 1, count, handle);
    QoFClose(handle);
    if (got < 0 || static_cast<unsigned>(got) != count) {
        delete[] bytes;
        return nullptr;
    }
    length = count;
    return bytes;
}

} // namespace

FileUtils* FileUtils::getInstance()
{
    static FileUtils s_fileUtils;
    return &s_fileUtils;
}

bool FileUtils::isFileExist(const std::string& path) const
{
    // Without a delegate the read itself is the test: the file layer looks in
    // the patch folder, the resource folder and the packages.
    return m_delegate ? m_delegate->isFileExist(path.c_str()) : true;
}

std::string FileUtils::fullPathForFilename(const std::string& path) const
{
    return path;
}

std::string FileUtils::fullPathFromRelativeFile(
    const std::string& filename, const std::string& relativeFile) const
{
    const size_t slash = relativeFile.rfind('/');
    if (slash == std::string::npos)
        return filename;
    return relativeFile.substr(0, slash + 1) + filename;
}

unsigned char* FileUtils::getFileData(const char* path, const char* mode, unsigned long* size)
{
    if (m_delegate)
        return m_delegate->getFileData(path, mode, size);
    unsigned long length = 0;
    unsigned char* bytes = ReadThroughFileLayer(path, length);
    if (size)
        *size = length;
    if (!bytes && m_popupNotify)
        ShowNotification(
            "Notification", std::string("Get data from file(") + (path ? path : "") + ") failed!");
    return bytes;
}

FileData FileUtils::getFileData(const std::string& path)
{
    FileData data;
    unsigned long size = 0;
    data.bytes.reset(getFileData(path.c_str(), "rb", &size));
    if (data.bytes)
        data.size = size;
    return data;
}

} // namespace engine
