/*
 * Forwards a plain function interface for packaged files to the one CQoPackageMgr singleton.
 * QoPackagesInit has to come first: before it, and again after QoPackagesClose with a null name,
 * there is no manager and the file calls answer with a fixed value instead. Handles are opaque
 * pointers that QoFOpen gives out and QoFClose takes back. QoFReadAll runs that whole cycle for
 * callers who only want a file's bytes.
 */
#include "QoFileAccess.h"

#include "QoPackageMgr.h"

namespace {

constexpr unsigned kVersion = 20080526;

CQoPackageMgr* Mgr()
{
    return CQoPackageMgr::GetSingleton();
}

} // namespace

unsigned QoPackagesInit(const char* resPath, const char* patchPath)
{
    // A second call keeps the existing manager (the singleton logs its
    // assertion) and runs Init on it again.
    if (!CQoPackageMgr::CreateSingleton() && !CQoPackageMgr::HasSingleton())
        return QOR_NOMEMORY;
    Mgr()->Init(resPath, patchPath);
    return QOR_OK;
}

unsigned QoPackagesOpen(const char* name)
{
    CQoPackageMgr* mgr = Mgr();
    return mgr ? mgr->OpenPackage(name) : static_cast<unsigned>(QOR_NOTFOUND);
}

// A name unmounts that package and keeps the manager; null unmounts all of them and releases the
// manager too. With no manager the answer is still QOR_OK, so closing twice is fine.
unsigned QoPackagesClose(const char* name)
{
    CQoPackageMgr* mgr = Mgr();
    if (!mgr)
        return QOR_OK;
    if (name) {
        mgr->ClosePackage(name);
        return QOR_OK;
    }
    mgr->CloseAll();
    CQoPackageMgr::ReleaseSingleton();
    return QOR_OK;
}

// Without a manager, buffer and size stay as they were, so test the result before using either.
unsigned QoFDump(const char* path, void*& buffer, unsigned& size)
{
    CQoPackageMgr* mgr = Mgr();
    return mgr ? mgr->FileDump(path, buffer, size) : static_cast<unsigned>(QOR_NOTFOUND);
}

unsigned QoFUndump(void* buffer)
{
    return CQoPackageMgr::FileUnDump(buffer);
}

int QoFCheck(const char* path, QOFILETYPE type)
{
    CQoPackageMgr* mgr = Mgr();
    return mgr ? mgr->CheckFile(path, type) : 0;
}

unsigned QoFOpen(const char* path, void*& handle)
{
    handle = nullptr;
    CQoPackageMgr* mgr = Mgr();
    return mgr ? mgr->FileOpen(path, handle) : static_cast<unsigned>(QOR_NOTFOUND);
}

int QoFRead(void* buffer, unsigned size, unsigned count, void* handle)
{
    CQoPackageMgr* mgr = Mgr();
    return mgr ? mgr->FileRead(buffer, size, count, handle) : -1;
}

int QoFSeek(void* handle, long offset, QOSEEKMODE mode)
{
    CQoPackageMgr* mgr = Mgr();
    return mgr ? mgr->FileSeek(handle, offset, mode) : 0;
}

long QoFTell(void* handle)
{
    CQoPackageMgr* mgr = Mgr();
    return mgr ? mgr->FileTell(handle) : -1;
}

// Answers 1 without a manager, so a loop that reads until the end stops.
int QoFIsEof(void* handle)
{
    CQoPackageMgr* mgr = Mgr();
    return mgr ? mgr->FileIsEof(handle) : 1;
}

long QoFGetLen(void* handle)
{
    CQoPackageMgr* mgr = Mgr();
    return mgr ? mgr->FileGetLen(handle) : -1;
}

int QoFClose(void* handle)
{
    CQoPackageMgr* mgr = Mgr();
    return mgr ? mgr->FileClose(handle) : 1;
}

unsigned QoFGetVersion()
{
    return kVersion;
}

StringT QoFReadAll(const char* path)
{
    void* handle = nullptr;
    if (QoFOpen(path, handle) != QOR_OK)
        return StringT();
    StringT bytes;
    int got = 0;
    const long length = QoFGetLen(handle);
    if (length > 0) {
        bytes.resize(static_cast<size_t>(length));
        // An item size of 1 makes the returned item count a byte count.
        got = QoFRead(&bytes[0], 1, static_cast<unsigned>(length), handle);
    }
    QoFClose(handle);
    if (got <= 0)
        return StringT();
    // A short read keeps only what arrived: 100 bytes expected and 60 read give a 60-byte string.
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}
