/*
 * Serves the files of one mounted package, letting loose files on disk take the place of packaged
 * ones. Whole-file loads find the path, allocate a block and fill it; handle access opens a loose
 * stream or a packed position, and later calls branch on the kind stored in the handle.
 * OpenDataFile must succeed before packaged files can be served, while loose lookups need only the
 * manager's folders. Handles belong to the set in this object from a successful open until
 * CloseFile or destruction.
 */
#include "QoFile.h"

#include "IQoMemery.h"
#include "QoFileHandle.h"
#include "QoFpCommon.h"
#include "QoPackage.h"
#include "QoPackageMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A value outside the enum gives -1, which SeekFile rejects before it reaches fseek.
int ToSeekWhence(QOSEEKMODE mode)
{
    switch (mode) {
    case QOSEEK_SET:
        return SEEK_SET;
    case QOSEEK_CUR:
        return SEEK_CUR;
    case QOSEEK_END:
        return SEEK_END;
    }
    return -1;
}

// Room for a folder and a path on the stack; longer ones take the heap.
constexpr size_t kPathRoom = 1024;

// Whether `folder` + `path` names an existing file, built in `room`.
bool LooseExists(char (&room)[kPathRoom], const StringT& folder, const char* path, size_t length)
{
    // The first test keeps the subtraction from wrapping; the second leaves a byte for the
    // terminator. With a folder of 20 characters a path of 1003 still fits (20 + 1003 + 1 = 1024),
    // and one of 1004 takes the heap.
    if (folder.size() >= kPathRoom || length >= kPathRoom - folder.size()) {
        StringT candidate(folder);
        candidate.append(path, length);
        return CQoFpCommon::FileIsExist(candidate.c_str(), nullptr);
    }
    std::memcpy(room, folder.data(), folder.size());
    std::memcpy(room + folder.size(), path, length);
    room[folder.size() + length] = '\0';
    return CQoFpCommon::FileIsExist(room, nullptr);
}

} // namespace

CQoFile::CQoFile(const CQoPackageMgr& mgr)
    : m_dwId(0)
    , m_pPackage(nullptr)
    , m_mgr(mgr)
{
}

CQoFile::~CQoFile()
{
    // Handles go first, which also closes the streams of loose files the callers left open.
    ClearMapFileHandle();
    QoDelete(m_pPackage);
}

unsigned CQoFile::OpenDataFile(const StringT& name)
{
    const size_t dot = name.rfind('.');
    // Only the last extension is cut: "a.b.pak" gives "a.b". A name without a dot is kept whole.
    m_strName = dot == StringT::npos ? name : StringT(name.substr(0, dot));
    m_dwId = CQoFpCommon::FileNameToId(m_strName.c_str());
    QoDelete(m_pPackage);
    m_pPackage = QO_NEW(CQoPackage, m_mgr.GetResPath().c_str());
    if (!m_pPackage)
        return QOR_NOMEMORY;
    // After a failed Open the package object stays in place; the destructor or the next
    // OpenDataFile releases it.
    return m_pPackage->Open(name.c_str());
}

bool CQoFile::CheckFile(QOFILETYPE type, const StringT& path, StringT& diskPath, unsigned* size) const
{
    diskPath.clear();
    switch (type) {
    case QOFT_UNPACK: {
        // One buffer for both candidates: this runs for nearly every file read.
        const StringT& patch = m_mgr.GetPatchPath();
        const StringT& res = m_mgr.GetResPath();
        StringT candidate;
        // Reserving for the longer folder lets the second candidate reuse the same storage.
        candidate.reserve(std::max(patch.size(), res.size()) + path.size());
        candidate.append(patch).append(path);
        // The patch folder is tried first, so its copy hides one of the same path in the resource
        // folder.
        if (!CQoFpCommon::FileIsExist(candidate.c_str(), size)) {
            candidate.assign(res).append(path);
            if (!CQoFpCommon::FileIsExist(candidate.c_str(), size))
                return false;
        }
        diskPath.swap(candidate);
        return true;
    }
    case QOFT_PACK:
        return m_pPackage && m_pPackage->CheckFile(path.c_str(), size) != 0;
    case QOFT_ANY:
        // The package is asked only when both folders miss, and the disk path is then still empty,
        // which tells the caller that the file is packaged.
        return CheckFile(QOFT_UNPACK, path, diskPath, size) || CheckFile(QOFT_PACK, path, diskPath, size);
    }
    return false;
}

bool CQoFile::HasFile(QOFILETYPE type, const char* path, size_t length) const
{
    char room[kPathRoom];
    switch (type) {
    case QOFT_UNPACK:
        // Both candidates are built in the same buffer, one after the other.
        return LooseExists(room, m_mgr.GetPatchPath(), path, length)
            || LooseExists(room, m_mgr.GetResPath(), path, length);
    case QOFT_PACK:
        return m_pPackage && m_pPackage->FindTidyFile(path, length);
    case QOFT_ANY:
        // Each nested call has a buffer of its own, so this case uses about 2 KiB of stack at a
        // time.
        return HasFile(QOFT_UNPACK, path, length) || HasFile(QOFT_PACK, path, length);
    }
    return false;
}

unsigned CQoFile::LoadFile(const StringT& path, void*& buffer, unsigned& size, QOFILETYPE type)
{
    StringT diskPath;
    switch (type) {
    case QOFT_ANY:
        if (CheckFile(QOFT_UNPACK, path, diskPath, nullptr))
            return LoadFileByUnpack(diskPath, buffer, size);
        // The entry found here is the one read: the path is hashed once.
        return LoadEntry(
            m_pPackage ? m_pPackage->FindTidyFile(path.data(), path.size()) : nullptr, path, buffer, size);
    case QOFT_UNPACK:
        if (!CheckFile(QOFT_UNPACK, path, diskPath, nullptr))
            return QOR_NOTFOUND;
        return LoadFileByUnpack(diskPath, buffer, size);
    case QOFT_PACK:
        return LoadFileByPack(path, buffer, size);
    }
    return QOR_PARAM;
}

unsigned CQoFile::LoadFileByUnpack(const StringT& diskPath, void*& buffer, unsigned& size)
{
    FILE* file = std::fopen(diskPath.c_str(), "rb");
    if (!file)
        return QOR_OPEN;
    off_t length = -1;
    // The length is where the stream stands after seeking to the end; the stream must then be
    // rewound, or the read would start at the end and get nothing.
    if (fseeko(file, 0, SEEK_END) == 0)
        length = ftello(file);
    if (length < 0 || fseeko(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return QOR_READ;
    }
    // Sizes are reported in 32 bits. Without this test a file of 4 GiB plus 10 bytes would be cut
    // to a length of 10 and loaded as if whole.
    if (static_cast<uint64_t>(length) > UINT32_MAX) {
        std::fclose(file);
        return QOR_NOMEMORY;
    }
    const uint32_t bytes = static_cast<uint32_t>(length);
    // A zero-length file still gets a block of its own when the allocator gives one.
    void* block = QO_ALLOC_BYTES(bytes);
    // A null block is a failure only when bytes were wanted, so an empty file may succeed with a
    // null buffer.
    if (!block && bytes > 0) {
        std::fclose(file);
        return QOR_NOMEMORY;
    }
    const size_t got = bytes > 0 ? std::fread(block, 1, bytes, file) : 0;
    std::fclose(file);
    // A file that shrank after it was measured ends here. The outputs are written only on success,
    // so a failed load leaves the caller's buffer and size as they were.
    if (got != bytes) {
        CQoPackageMgr::FileUnDump(block);
        return QOR_READ;
    }
    buffer = block;
    size = bytes;
    return QOR_OK;
}

unsigned CQoFile::LoadFileByPack(const StringT& path, void*& buffer, unsigned& size)
{
    return LoadEntry(
        m_pPackage ? m_pPackage->FindTidyFile(path.data(), path.size()) : nullptr, path, buffer, size);
}

unsigned CQoFile::LoadEntry(const QoPackageEntry* entry, const StringT& path, void*& buffer, unsigned& size)
{
    if (!m_pPackage || !entry)
        return QOR_NOTFOUND;
    // A damaged entry must not make us allocate what the file cannot hold.
    if (!m_pPackage->EntryFits(*entry))
        return QOR_READ;
    unsigned bytes = entry->dwSize;
    void* block = QO_ALLOC_BYTES(bytes);
    if (!block && bytes > 0)
        return QOR_NOMEMORY;
    // The count goes in as the length wanted and comes back as the number of bytes read, which
    // becomes the reported size.
    const unsigned result = m_pPackage->ReadEntry(*entry, path.c_str(), block, bytes, 0);
    if (result != QOR_OK) {
        CQoPackageMgr::FileUnDump(block);
        return result;
    }
    buffer = block;
    size = bytes;
    return QOR_OK;
}

unsigned CQoFile::OpenFile(const StringT& path, CQoFileHandle*& handle)
{
    handle = nullptr;
    StringT diskPath;
    unsigned size = 0;
    CQoFileHandle* opened = nullptr;
    // Once a loose file is found the choice is final: if it then cannot be opened the answer is
    // QOR_OPEN, without trying the package.
    if (CheckFile(QOFT_UNPACK, path, diskPath, &size)) {
        opened = QO_NEW(CQoFileHandle, path, CQoFileHandle::KIND_LOOSE, size, this);
        if (!opened)
            return QOR_NOMEMORY;
        opened->m_pStream = std::fopen(diskPath.c_str(), "rb");
        if (!opened->m_pStream) {
            // The handle is not in the set yet, so nothing else would destroy it.
            QoDelete(opened);
            return QOR_OPEN;
        }
    } else if (CheckFile(QOFT_PACK, path, diskPath, &size)) {
        opened = QO_NEW(CQoFileHandle, path, CQoFileHandle::KIND_PACKED, size, this);
        if (!opened)
            return QOR_NOMEMORY;
    } else {
        return QOR_NOTFOUND;
    }
    {
        // The lock covers just the insertion; the disk checks and the open above run without it.
        CQoLockGuard hold(m_lock);
        m_setHandles.insert(opened);
    }
    handle = opened;
    return QOR_OK;
}

int64_t CQoFile::ReadFile(CQoFileHandle* handle, void* buffer, uint64_t bytes)
{
    if (handle->m_nKind == CQoFileHandle::KIND_LOOSE) {
        if (!handle->m_pStream)
            return -1;
        // A request that does not fit a size_t (a 32-bit build's) is larger
        // than any buffer; cut to size_t it would read some other, smaller
        // length. Nothing is read.
        const size_t wanted = static_cast<size_t>(bytes);
        if (wanted != bytes)
            return -1;
        return static_cast<int64_t>(std::fread(buffer, 1, wanted, handle->m_pStream));
    }
    if (handle->m_nKind != CQoFileHandle::KIND_PACKED || !m_pPackage)
        return -1;
    // Never a partial read: all of it lies inside the file, or nothing moves.
    if (static_cast<uint64_t>(handle->m_uPos) + bytes > handle->m_uSize)
        return -1;
    unsigned count = static_cast<unsigned>(bytes);
    // The handle keeps a path and a position but no index entry, so the package looks the path up
    // again on each read. The position moves only after a read that succeeded.
    if (m_pPackage->ReadFile(handle->m_strPath.c_str(), buffer, count, handle->m_uPos) != QOR_OK)
        return -1;
    handle->m_uPos += count;
    return static_cast<int64_t>(bytes);
}

int CQoFile::SeekFile(CQoFileHandle* handle, long offset, QOSEEKMODE mode)
{
    if (handle->m_nKind == CQoFileHandle::KIND_LOOSE) {
        const int whence = ToSeekWhence(mode);
        return handle->m_pStream && whence >= 0 && std::fseek(handle->m_pStream, offset, whence) == 0 ? 1 : 0;
    }
    // Standing exactly at the end is allowed. Once past it every later seek fails: with a size of
    // 100, setting 101 answers 1, and setting 0 after that answers 0.
    if (handle->m_nKind != CQoFileHandle::KIND_PACKED || handle->m_uPos > handle->m_uSize)
        return 0;
    // Bounds are not tested: the position may land past the end, where it
    // stays. The arithmetic is the 32-bit position's own.
    const uint32_t delta = static_cast<uint32_t>(static_cast<unsigned long>(offset));
    switch (mode) {
    case QOSEEK_SET:
        handle->m_uPos = delta;
        break;
    case QOSEEK_CUR:
        handle->m_uPos += delta;
        break;
    case QOSEEK_END:
        // A negative offset works through unsigned wraparound: with a size of 100, an offset of
        // -10 becomes 4294967286, and the sum wraps to 90.
        handle->m_uPos = handle->m_uSize + delta;
        break;
    }
    return 1;
}

long CQoFile::GetSeekFile(CQoFileHandle* handle)
{
    if (handle->m_nKind == CQoFileHandle::KIND_LOOSE)
        return handle->m_pStream ? std::ftell(handle->m_pStream) : -1;
    if (handle->m_nKind == CQoFileHandle::KIND_PACKED)
        return static_cast<long>(handle->m_uPos);
    return -1;
}

// The two kinds differ at the end of the file. A loose stream reports it only after a read has run
// into the end, so reading exactly the remaining bytes still gives 0. A packaged file reports it
// as soon as the position equals the size, hence at once for an empty file, but not when a seek
// went past the end.
int CQoFile::IsEofFile(CQoFileHandle* handle)
{
    if (handle->m_nKind == CQoFileHandle::KIND_LOOSE)
        return handle->m_pStream && std::feof(handle->m_pStream) ? 1 : 0;
    if (handle->m_nKind == CQoFileHandle::KIND_PACKED)
        return handle->m_uPos == handle->m_uSize ? 1 : 0;
    return 0;
}

int CQoFile::CloseFile(CQoFileHandle* handle)
{
    CQoLockGuard hold(m_lock);
    // The pointer is looked up by value before it is used, so null or a handle of another package
    // is never dereferenced.
    const auto found = m_setHandles.find(handle);
    if (found != m_setHandles.end()) {
        m_setHandles.erase(found);
        QoDelete(handle);
    }
    return 0;
}

void CQoFile::ClearMapFileHandle()
{
    CQoLockGuard hold(m_lock);
    // The set holds dangling pointers until it is cleared; the lock is kept over both steps so
    // that CloseFile cannot find one of them.
    for (CQoFileHandle* handle : m_setHandles)
        QoDelete(handle);
    m_setHandles.clear();
}
