#include "QoPackage.h"

#include "IQoMemery.h"
#include "QoBytes.h"
#include "QoCheck.h"
#include "QoFileAccess.h"
#include "QoFpCommon.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "entries are read in place as little-endian words");

namespace {

constexpr size_t kMaxPath = 511;
constexpr size_t kHeaderBytes = 12;
// Pieces from this size on are read without the stream's buffer.
constexpr unsigned kDirectReadBytes = 4096;

// Reads up to `wanted` bytes at `at`; the count read.
size_t ReadAt(int fd, void* buffer, size_t wanted, uint64_t at)
{
    size_t got = 0;
    while (got < wanted) {
        const ssize_t n
            = pread(fd, static_cast<char*>(buffer) + got, wanted - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got;
}

} // namespace

CQoPackage::CQoPackage(const char* folder)
    : m_pFile(nullptr)
    , m_pEntries(nullptr)
    , m_nCount(0)
    , m_lpNameInProgress(nullptr)
    , m_strFolder(folder)
    , m_uFileLength(0)
{
}

CQoPackage::~CQoPackage()
{
    Close();
}

unsigned CQoPackage::Open(const char* name)
{
    Close();
    StringT path;
    path.Format("%s/%s", m_strFolder.c_str(), name ? name : "");
    // A cut path would name some other file.
    if (path.size() > kMaxPath)
        return QOR_OPEN;
    m_strPath = path;

    m_pFile = std::fopen(m_strPath.c_str(), "rb");
    if (!m_pFile)
        return QOR_OPEN;

    struct stat info;
    if (fstat(fileno(m_pFile), &info) != 0 || !S_ISREG(info.st_mode))
        return QOR_READ;
    m_uFileLength = static_cast<uint64_t>(info.st_size);

    unsigned char header[kHeaderBytes];
    if (std::fread(header, 1, kHeaderBytes, m_pFile) != kHeaderBytes)
        return QOR_READ;
    const int32_t count = static_cast<int32_t>(QoGetLe32(header + 4));
    const uint64_t indexOffset = QoGetLe32(header + 8);
    // Checked before anything is allocated: a damaged count must not ask for gigabytes.
    if (count < 0)
        return QOR_READ;
    // No entries, nothing to read: the index offset may point anywhere.
    if (count == 0)
        return QOR_OK;
    const uint64_t indexBytes = static_cast<uint64_t>(count) * sizeof(QoPackageEntry);
    if (indexOffset + indexBytes > m_uFileLength)
        return QOR_READ;

    if (indexBytes > UINT32_MAX)
        return QOR_NOMEMORY;
    void* block = QO_ALLOC_BYTES(static_cast<uint32_t>(indexBytes));
    if (!block)
        return QOR_NOMEMORY;
    m_pEntries = static_cast<QoPackageEntry*>(block);

    if (fseeko(m_pFile, static_cast<off_t>(indexOffset), SEEK_SET) != 0
        || std::fread(m_pEntries, sizeof(QoPackageEntry), static_cast<size_t>(count), m_pFile)
            != static_cast<size_t>(count))
        return QOR_READ;

    // Table order: a later entry with the same id replaces the earlier one.
    m_nCount = count;
    for (int32_t n = 0; n < count; ++n)
        m_mapIndex[m_pEntries[n].dwId] = &m_pEntries[n];
    return QOR_OK;
}

unsigned CQoPackage::Close()
{
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    QoFreeBytes(m_pEntries);
    m_pEntries = nullptr;
    m_mapIndex.clear();
    m_nCount = 0;
    m_uFileLength = 0;
    return QOR_OK;
}

const QoPackageEntry* CQoPackage::FindFile(const char* path) const
{
    return FindId(CQoFpCommon::FileNameToId(path));
}

const QoPackageEntry* CQoPackage::FindTidyFile(const char* tidy, size_t length) const
{
    return FindId(CQoFpCommon::TidyNameToId(tidy, length));
}

const QoPackageEntry* CQoPackage::FindId(uint32_t id) const
{
    const auto found = m_mapIndex.find(id);
    return found == m_mapIndex.end() ? nullptr : found->second;
}

const QoPackageEntry* CQoPackage::GetEntry(int32_t index) const
{
    return m_pEntries && index >= 0 && index < m_nCount ? &m_pEntries[index] : nullptr;
}

int CQoPackage::CheckFile(const char* path, unsigned* size) const
{
    const QoPackageEntry* entry = FindFile(path);
    if (!entry)
        return 0;
    if (size)
        *size = entry->dwSize;
    return 1;
}

bool CQoPackage::EntryFits(const QoPackageEntry& entry) const
{
    return static_cast<uint64_t>(entry.dwOffset) + entry.dwSize <= m_uFileLength;
}

unsigned CQoPackage::ReadFile(const char* path, void* buffer, unsigned& count, unsigned offset)
{
    const QoPackageEntry* entry = FindFile(path);
    if (!entry) {
        count = 0;
        return QOR_NOTFOUND;
    }
    return ReadEntry(*entry, path, buffer, count, offset);
}

unsigned CQoPackage::ReadEntry(
    const QoPackageEntry& entry, const char* name, void* buffer, unsigned& count, unsigned offset)
{
    const unsigned wanted = count;
    count = 0;
    if (static_cast<uint64_t>(offset) + wanted > entry.dwSize)
        return QOR_RANGE;
    // An entry reaching past the end of the package is damaged: none of it is served.
    if (!EntryFits(entry))
        return QOR_READ;
    const uint64_t start = static_cast<uint64_t>(entry.dwOffset) + offset;
    if (wanted == 0)
        return QOR_OK;

    // A whole entry or a large piece is read in place with positioned reads:
    // one system call, no copy through the stream's buffer. A small piece of
    // an entry goes through the stream, whose buffer serves the next piece.
    const bool direct = wanted >= kDirectReadBytes || (offset == 0 && wanted == entry.dwSize);
    size_t got = 0;
    {
        CQoLockGuard hold(m_lock);
        m_lpNameInProgress = name;
        if (m_pFile && direct)
            got = ReadAt(fileno(m_pFile), buffer, wanted, start);
        else if (m_pFile && fseeko(m_pFile, static_cast<off_t>(start), SEEK_SET) == 0)
            got = std::fread(buffer, 1, wanted, m_pFile);
        m_lpNameInProgress = nullptr;
    }
    count = static_cast<unsigned>(got);
    return got == wanted ? QOR_OK : QOR_READ;
}

unsigned CQoPackage::Load(const char* path, unsigned char* buffer, unsigned& count)
{
    return ReadFile(path, buffer, count, 0);
}

unsigned CQoPackage::GetFileAmount() const
{
    return static_cast<unsigned>(m_mapIndex.size());
}

unsigned CQoPackage::Create(const char*)
{
    return 0;
}

unsigned CQoPackage::AddFile(const char*)
{
    return 0;
}

unsigned CQoPackage::DelFile(const char*)
{
    return 0;
}

unsigned CQoPackage::Repack(unsigned&, char*)
{
    return 0;
}

unsigned CQoPackage::UpdateIndex()
{
    return 0;
}
