#pragma once
// The package manager: the mounted packages in mount order and the two folders
// loose files are looked for in. Reached through its singleton accessor by the
// free functions of QoFileAccess.h, which are the interface the rest of the
// runtime uses.
//
// Thread use: file operations from any thread. The mounted list and the folders
// are not locked; they change only at boot and shutdown.

#include "QoFileAccess.h"
#include "StringT.h"
#include "TSingleton.h"

#include <cstdint>
#include <list>

class CQoFile;
class CQoFileHandle;

class CQoPackageMgr : public TSingleton<CQoPackageMgr> {
public:
    CQoPackageMgr() = default;
    // Unmounts every package.
    ~CQoPackageMgr();
    CQoPackageMgr(const CQoPackageMgr&) = delete;
    CQoPackageMgr& operator=(const CQoPackageMgr&) = delete;

    // Stores both folders (null as empty; each ends with '/') and mounts every
    // whitespace-separated name of "<resPath>/ini/data.ini"; a missing list
    // mounts nothing. 0.
    unsigned Init(const char* resPath, const char* patchPath);
    // Mounts one package file of the resource folder. 0 (also when a package of
    // that stem is mounted already), QOR_PARAM (empty name, no extension), or the
    // package's open failure.
    unsigned OpenPackage(const char* name);
    // Unmounts every package whose id is StringToId of the name's stem (letter
    // case as written); a name without extension does nothing.
    void ClosePackage(const char* name);
    void CloseAll();

    unsigned FileOpen(const char* path, void*& handle);
    unsigned FileDump(const char* path, void*& buffer, unsigned& size);
    int CheckFile(const char* path, QOFILETYPE type);
    int FileRead(void* buffer, unsigned size, unsigned count, void* handle);
    int FileSeek(void* handle, long offset, QOSEEKMODE mode);
    long FileTell(void* handle);
    int FileIsEof(void* handle);
    long FileGetLen(void* handle);
    int FileClose(void* handle);
    // Frees a block from FileDump; null is ignored. Needs no manager, so blocks
    // stay freeable after shutdown.
    static unsigned FileUnDump(void* buffer);

    // The first mounted package with this id, or null.
    CQoFile* GetKzPackage(unsigned id) const;
    // The package named by the path's first folder, or null (no fallback).
    CQoFile* GetKzPackage(const char* path) const;
    CQoFile* GetKzPackageByIndex(unsigned index) const;
    unsigned GetPackageCount() const { return static_cast<unsigned>(m_listPackages.size()); }

    // The text before the first '/' once leading '/' are removed; false when
    // the path has no '/'.
    static bool GetPackName(StringT& out, const char* path);
    // StringToId of the package name, 0 when there is none.
    static unsigned GetPackNameId(const char* path);

    const StringT& GetResPath() const { return m_strResPath; }
    const StringT& GetPatchPath() const { return m_strPatchPath; }

private:
    // The package a handle or whole-file request is routed to: the one its
    // path names, else the first mounted one.
    CQoFile* RoutePackage(const StringT& tidyPath) const;

    std::list<CQoFile*> m_listPackages;
    StringT m_strResPath;
    StringT m_strPatchPath;
};
