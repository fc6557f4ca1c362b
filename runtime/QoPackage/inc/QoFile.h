#pragma once
// One mounted package: the package reader plus the handles open on it, and the
// lookup of a path as a loose file (patch folder, then resource folder) or
// inside the package. Destroying it destroys its handles and closes the package.
//
// Thread use: any thread may open, read and close files; the handle set is
// guarded by the lock, package reads by the package's own lock.

#include "QoFileAccess.h"
#include "QoLock.h"
#include "StringT.h"

#include <cstdint>
#include <set>

class CQoFileHandle;
class CQoPackage;
class CQoPackageMgr;
struct QoPackageEntry;

class CQoFile {
public:
    // `mgr` gives the folders; it outlives every CQoFile it mounts.
    explicit CQoFile(const CQoPackageMgr& mgr);
    virtual ~CQoFile();
    CQoFile(const CQoFile&) = delete;
    CQoFile& operator=(const CQoFile&) = delete;

    // Opens the package file `name` (tidied, with extension) of the resource
    // folder. The package name is `name` without its extension, the id its
    // FileNameToId. The package's Open result, or QOR_NOMEMORY.
    unsigned OpenDataFile(const StringT& name);

    // Whether `path` (tidied) exists where `type` says. A loose file sets
    // `diskPath` to its full path; a packaged one leaves it empty. `size`
    // (when given) receives the length.
    bool CheckFile(QOFILETYPE type, const StringT& path, StringT& diskPath, unsigned* size) const;
    // CheckFile of `path` (tidied, `length` bytes, terminated) when the disk
    // path is not wanted; builds the candidate paths without the heap.
    bool HasFile(QOFILETYPE type, const char* path, size_t length) const;

    // The whole file of `path` (tidied) in a tracked heap block (freed with
    // QoFUndump).
    unsigned LoadFile(const StringT& path, void*& buffer, unsigned& size, QOFILETYPE type);
    unsigned LoadFileByUnpack(const StringT& diskPath, void*& buffer, unsigned& size);
    unsigned LoadFileByPack(const StringT& path, void*& buffer, unsigned& size);
    // LoadFileByPack of an entry already found for `path` (null: not found).
    unsigned LoadEntry(const QoPackageEntry* entry, const StringT& path, void*& buffer, unsigned& size);

    // Opens a handle on `path` (tidied): a loose file first, then the package.
    unsigned OpenFile(const StringT& path, CQoFileHandle*& handle);
    // Bytes read (a loose file: up to `bytes`; a packaged file: exactly
    // `bytes` or nothing), -1 on error and for a loose file's request larger
    // than a size_t (no buffer is).
    int64_t ReadFile(CQoFileHandle* handle, void* buffer, uint64_t bytes);
    int SeekFile(CQoFileHandle* handle, long offset, QOSEEKMODE mode);
    long GetSeekFile(CQoFileHandle* handle);
    int IsEofFile(CQoFileHandle* handle);
    // Destroys the handle when it is open on this package; 0 either way.
    int CloseFile(CQoFileHandle* handle);
    // Destroys every handle still open.
    void ClearMapFileHandle();

    uint32_t GetId() const { return m_dwId; }
    const StringT& GetName() const { return m_strName; }
    CQoPackage* GetPackage() const { return m_pPackage; }

private:
    uint32_t m_dwId;
    StringT m_strName;
    CQoPackage* m_pPackage;
    std::set<CQoFileHandle*> m_setHandles;
    CQoLock m_lock; // guards m_setHandles
    const CQoPackageMgr& m_mgr;
};
