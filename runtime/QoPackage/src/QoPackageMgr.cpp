/*
 * Keeps the list of mounted packages and routes file calls to one of them. A path is tidied first,
 * then the hash of its first folder picks the package whose id matches; opening and dumping fall
 * back to the first mounted package, while CheckFile does not. Once a file is open, its handle
 * carries its owner, so reading, seeking and closing go straight to that CQoFile without another
 * lookup. The list owns its CQoFile objects, which are deleted on unmounting.
 */
#include "QoPackageMgr.h"

#include "IQoMemery.h"
#include "QoFile.h"
#include "QoFileHandle.h"
#include "QoFpCommon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Null and ownerless handles both come back as null, so callers need one test before using
// m_pOwner. The cast itself checks nothing: the pointer must be a live handle from FileOpen.
CQoFileHandle* OwnedHandle(void* handle)
{
    CQoFileHandle* h = static_cast<CQoFileHandle*>(handle);
    return h && h->m_pOwner ? h : nullptr;
}

} // namespace

CQoPackageMgr::~CQoPackageMgr()
{
    CloseAll();
}

unsigned CQoPackageMgr::Init(const char* resPath, const char* patchPath)
{
    // Both paths are stored before the loop below, because each CQoFile it creates is given a
    // reference to this manager.
    m_strResPath = StringT(resPath);
    m_strPatchPath = StringT(patchPath);

    StringT listPath;
    listPath.Format("%s/ini/data.ini", m_strResPath.c_str());
    FILE* list = std::fopen(listPath.c_str(), "r");
    // The list is optional: without it Init succeeds with nothing newly mounted.
    if (!list)
        return QOR_OK;
    char word[1024];
    // Names are separated by white space, so one cannot contain a blank. The result of each mount
    // is ignored, and one package that fails does not stop the rest.
    while (std::fscanf(list, "%1023s", word) == 1)
        OpenPackage(word);
    std::fclose(list);
    return QOR_OK;
}

unsigned CQoPackageMgr::OpenPackage(const char* name)
{
    StringT tidy;
    // A name made only of slashes passes TidyFileName but leaves an empty string, hence the second
    // test.
    if (!CQoFpCommon::TidyFileName(tidy, name) || tidy.empty())
        return QOR_PARAM;
    StringT stem;
    // The id comes from the bare file name: "packs\maps.dat" is tidied to "packs/maps.dat" and
    // gives "maps". A name without an extension is refused.
    if (!CQoFpCommon::GetFileName(stem, tidy.c_str()))
        return QOR_PARAM;
    // The stem as written, not lowered: mounted ids are FileNameToId of the
    // package name, so a name in other letter case is not seen as mounted.
    if (GetKzPackage(CQoFpCommon::StringToId(stem.c_str())))
        return QOR_OK;

    CQoFile* file = QO_NEW(CQoFile, *this);
    if (!file)
        return QOR_NOMEMORY;
    const unsigned result = file->OpenDataFile(tidy);
    if (result != QOR_OK) {
        QoDelete(file);
        return result;
    }
    // Mount order matters: the front package is the one RoutePackage falls back to.
    m_listPackages.push_back(file);
    return QOR_OK;
}

void CQoPackageMgr::ClosePackage(const char* name)
{
    StringT tidy;
    StringT stem;
    if (!CQoFpCommon::TidyFileName(tidy, name) || !CQoFpCommon::GetFileName(stem, tidy.c_str()))
        return;
    const uint32_t id = CQoFpCommon::StringToId(stem.c_str());
    for (auto it = m_listPackages.begin(); it != m_listPackages.end();) {
        if ((*it)->GetId() == id) {
            QoDelete(*it);
            // erase hands back the next valid position, so the iterator advances only in the other
            // branch. Removing the front package makes the next one the fallback.
            it = m_listPackages.erase(it);
        } else {
            ++it;
        }
    }
}

void CQoPackageMgr::CloseAll()
{
    for (CQoFile* file : m_listPackages)
        QoDelete(file);
    m_listPackages.clear();
}

CQoFile* CQoPackageMgr::RoutePackage(const StringT& tidyPath) const
{
    CQoFile* file = GetKzPackage(tidyPath.c_str());
    return file ? file : GetKzPackageByIndex(0);
}

unsigned CQoPackageMgr::FileOpen(const char* path, void*& handle)
{
    handle = nullptr;
    if (!path || !*path)
        return QOR_PARAM;
    StringT tidy;
    CQoFpCommon::TidyFileName(tidy, path);
    CQoFile* file = RoutePackage(tidy);
    if (!file)
        return QOR_NOTFOUND;
    // Stays null if OpenFile fails without setting it, so the caller's handle never holds a stray
    // value.
    CQoFileHandle* opened = nullptr;
    const unsigned result = file->OpenFile(tidy, opened);
    handle = opened;
    return result;
}

unsigned CQoPackageMgr::FileDump(const char* path, void*& buffer, unsigned& size)
{
    if (!path || !*path)
        return QOR_PARAM;
    StringT tidy;
    CQoFpCommon::TidyFileName(tidy, path);
    CQoFile* file = RoutePackage(tidy);
    if (!file)
        return QOR_NOTFOUND;
    return file->LoadFile(tidy, buffer, size, QOFT_ANY);
}

int CQoPackageMgr::CheckFile(const char* path, QOFILETYPE type)
{
    if (!path || !*path)
        return 0;
    // Checks run for nearly every file the game touches: a path that fits is
    // tidied on the stack.
    char room[1024];
    const size_t length = std::strlen(path);
    // The longest path taken on the stack is 1023 bytes: tidying never lengthens it, which leaves
    // room for the terminator.
    if (length >= sizeof(room)) {
        StringT tidy;
        CQoFpCommon::TidyFileName(tidy, path);
        CQoFile* file = GetKzPackage(tidy.c_str());
        return file && file->HasFile(type, tidy.c_str(), tidy.size()) ? 1 : 0;
    }
    const size_t tidyLength = CQoFpCommon::TidyFileName(room, path, length);
    room[tidyLength] = '\0';
    CQoFile* file = GetKzPackage(room);
    return file && file->HasFile(type, room, tidyLength) ? 1 : 0;
}

int CQoPackageMgr::FileRead(void* buffer, unsigned size, unsigned count, void* handle)
{
    CQoFileHandle* h = OwnedHandle(handle);
    if (!h)
        return -1;
    // Whole items are told as an int; more could not be reported.
    if (count > static_cast<unsigned>(INT32_MAX))
        return -1;
    // Widened before multiplying, since size times count can exceed 32 bits.
    const uint64_t bytes = static_cast<uint64_t>(size) * count;
    const int64_t got = h->m_pOwner->ReadFile(h, buffer, bytes);
    if (got <= 0)
        return static_cast<int>(got);
    // A partly read last item is not counted: with size 4, 10 bytes read give 2. Zero and negative
    // results have already been returned as they are.
    return static_cast<int>(static_cast<uint64_t>(got) / size);
}

int CQoPackageMgr::FileSeek(void* handle, long offset, QOSEEKMODE mode)
{
    CQoFileHandle* h = OwnedHandle(handle);
    return h ? h->m_pOwner->SeekFile(h, offset, mode) : 0;
}

long CQoPackageMgr::FileTell(void* handle)
{
    CQoFileHandle* h = OwnedHandle(handle);
    return h ? h->m_pOwner->GetSeekFile(h) : -1;
}

// A null handle counts as at the end, but a handle without an owner does not.
int CQoPackageMgr::FileIsEof(void* handle)
{
    if (!handle)
        return 1;
    CQoFileHandle* h = OwnedHandle(handle);
    return h ? h->m_pOwner->IsEofFile(h) : 0;
}

long CQoPackageMgr::FileGetLen(void* handle)
{
    CQoFileHandle* h = OwnedHandle(handle);
    return h ? static_cast<long>(h->m_uSize) : -1;
}

int CQoPackageMgr::FileClose(void* handle)
{
    CQoFileHandle* h = OwnedHandle(handle);
    return h ? h->m_pOwner->CloseFile(h) : 1;
}

unsigned CQoPackageMgr::FileUnDump(void* buffer)
{
    QoFreeBytes(buffer);
    return QOR_OK;
}

CQoFile* CQoPackageMgr::GetKzPackage(unsigned id) const
{
    for (CQoFile* file : m_listPackages) {
        if (file->GetId() == id)
            return file;
    }
    return nullptr;
}

// An id of 0 stands for a path with no folder part, so no package is searched for.
CQoFile* CQoPackageMgr::GetKzPackage(const char* path) const
{
    const unsigned id = GetPackNameId(path);
    return id ? GetKzPackage(id) : nullptr;
}

CQoFile* CQoPackageMgr::GetKzPackageByIndex(unsigned index) const
{
    for (CQoFile* file : m_listPackages) {
        // Counts down to the wanted entry: for index 1 the first package sees 1 and lowers it to
        // 0, and the second matches. An index past the end gives null.
        if (index-- == 0)
            return file;
    }
    return nullptr;
}

// Takes the text before the first inner slash: "/maps/a.txt" gives "maps", while "a.txt" gives
// false and an empty out.
bool CQoPackageMgr::GetPackName(StringT& out, const char* path)
{
    out.clear();
    if (!path)
        return false;
    while (*path == '/')
        ++path;
    const char* slash = std::strchr(path, '/');
    if (!slash)
        return false;
    out.assign(path, static_cast<size_t>(slash - path));
    return true;
}

unsigned CQoPackageMgr::GetPackNameId(const char* path)
{
    if (!path)
        return 0;
    while (*path == '/')
        ++path;
    const char* slash = std::strchr(path, '/');
    if (!slash)
        return 0;
    // Only the first 256 bytes reach the hash; no copy of the whole name is needed.
    char name[257];
    // Cutting at 256 gives the same id as the full name, because StringToId looks no further; the
    // array's extra byte holds the terminator.
    const size_t length = std::min<size_t>(static_cast<size_t>(slash - path), 256);
    std::memcpy(name, path, length);
    name[length] = '\0';
    return CQoFpCommon::StringToId(name);
}
