#pragma once
// One package file: a 12-byte header, a table of 16-byte index entries keyed by
// the path hash, and the files' bytes stored as they are. The whole index is
// kept in memory; reads of whole files or ranges go straight to the open stream.
//
// Thread use: reads may come from any thread (each seek-and-read runs under the
// package's lock). Open and Close must not run while other threads read.

#include "QoLock.h"
#include "StringT.h"

#include <cstdint>
#include <cstdio>
#include <map>

// One index entry exactly as stored (little-endian).
struct QoPackageEntry {
    uint32_t dwId; // path hash of the file
    uint32_t dwOffset; // absolute offset of the file's bytes
    uint32_t dwSize; // the file's length
    uint32_t dwReserved; // not interpreted
};
static_assert(sizeof(QoPackageEntry) == 16, "index entries are 16 bytes");

class CQoPackage {
public:
    // `folder` is where Open finds its package file ("%s/%s" with the name).
    explicit CQoPackage(const char* folder);
    virtual ~CQoPackage();
    CQoPackage(const CQoPackage&) = delete;
    CQoPackage& operator=(const CQoPackage&) = delete;

    // Opens "<folder>/<name>" and loads its index. 0, or QOR_OPEN (no such
    // file, or the full path longer than 511 characters), QOR_READ (short
    // header, negative entry count, index not inside the file, short index),
    // QOR_NOMEMORY (index block). The header and index are checked against the
    // file's length before the index is allocated. A failed Open leaves what it
    // set up for Close or the destructor.
    unsigned Open(const char* name);
    // Closes the stream, frees the index and empties the map; 0. The package
    // can be opened again.
    unsigned Close();

    // The index entry of a path (hashed with CQoFpCommon::FileNameToId), or null.
    const QoPackageEntry* FindFile(const char* path) const;
    // FindFile of a path that is tidy already (`length` bytes).
    const QoPackageEntry* FindTidyFile(const char* tidy, size_t length) const;
    // The entry served for an id (the last one in the table), or null.
    const QoPackageEntry* FindId(uint32_t id) const;
    // The entries in table order, duplicates included; null past the end.
    int32_t GetEntryCount() const { return m_nCount; }
    const QoPackageEntry* GetEntry(int32_t index) const;
    // 1 when the package holds the path (its length into `size` when given), else 0.
    int CheckFile(const char* path, unsigned* size) const;
    // Whether the entry's bytes lie wholly inside the package file.
    bool EntryFits(const QoPackageEntry& entry) const;
    // Reads `count` bytes from `offset` into the file. 0; QOR_NOTFOUND;
    // QOR_RANGE when the range reaches past the file's size (nothing read);
    // QOR_READ when fewer bytes could be read, or (nothing read) when the
    // entry's bytes do not lie wholly inside the package file. `count`
    // receives the number of bytes read.
    unsigned ReadFile(const char* path, void* buffer, unsigned& count, unsigned offset);
    // ReadFile of an entry of this package; `name` is for diagnostics only.
    unsigned ReadEntry(
        const QoPackageEntry& entry, const char* name, void* buffer, unsigned& count, unsigned offset);
    // ReadFile from offset 0.
    unsigned Load(const char* path, unsigned char* buffer, unsigned& count);
    // Number of distinct ids in the index.
    unsigned GetFileAmount() const;

    // Writing packages is the qopack tool's work; in the runtime these do
    // nothing and answer 0.
    unsigned Create(const char* name);
    unsigned AddFile(const char* path);
    unsigned DelFile(const char* path);
    unsigned Repack(unsigned& size, char* buffer);
    unsigned UpdateIndex();

    const StringT& GetPath() const { return m_strPath; }

private:
    std::map<uint32_t, const QoPackageEntry*> m_mapIndex;
    StringT m_strPath;
    FILE* m_pFile;
    QoPackageEntry* m_pEntries;
    int32_t m_nCount;
    // The path being read, for diagnostics; written under m_lock.
    const char* m_lpNameInProgress;
    CQoLock m_lock; // guards m_pFile's position from seek to read, and m_lpNameInProgress
    StringT m_strFolder;
    uint64_t m_uFileLength;
};
