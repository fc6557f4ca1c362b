#pragma once
// The file access layer: every read of a game resource goes through these
// functions. A path is routed to the package named by its first folder; the
// file is looked for as a loose file in the patch folder, then in the resource
// folder, then inside that package. Safe from any thread; one handle must not
// be used by two threads at once.

#include "StringT.h"

#include <cstdint>

// Result codes of the file layer.
enum {
    QOR_OK = 0,
    QOR_PARAM = 1, // bad argument: empty name, unsupported type, package name without extension
    QOR_RANGE = 2, // the requested bytes reach past the end of the file
    QOR_NOTFOUND = 3, // no such file
    QOR_OPEN = 4, // a file could not be opened
    QOR_READ = 5, // short read
    QOR_NOMEMORY = 17, // a buffer could not be allocated
};

// Where to look for a file.
enum QOFILETYPE : int {
    QOFT_ANY = 0, // loose file first (patch folder, then resource folder), then the package
    QOFT_UNPACK = 1, // loose files only
    QOFT_PACK = 2, // the package only
};

enum QOSEEKMODE : int {
    QOSEEK_SET = 0,
    QOSEEK_CUR = 1,
    QOSEEK_END = 2,
};

// Creates the manager and mounts every package named in "<resPath>/ini/data.ini".
// Both folders end with '/'. 0 once the manager exists.
unsigned QoPackagesInit(const char* resPath, const char* patchPath);
// Mounts one package file of the resource folder.
unsigned QoPackagesOpen(const char* name);
// With a name: unmounts the packages of that name. With null: unmounts all
// and destroys the manager.
unsigned QoPackagesClose(const char* name);

// The whole file in a heap block the caller frees with QoFUndump.
unsigned QoFDump(const char* path, void*& buffer, unsigned& size);
unsigned QoFUndump(void* buffer);
// 1 when the file exists where `type` says; no fallback to the first package.
int QoFCheck(const char* path, QOFILETYPE type);

unsigned QoFOpen(const char* path, void*& handle);
// Whole items of `size` bytes read; 0 at the end of a loose file; -1 on error.
// A packaged file is never read partially.
int QoFRead(void* buffer, unsigned size, unsigned count, void* handle);
// 1 on success, 0 on failure.
int QoFSeek(void* handle, long offset, QOSEEKMODE mode);
long QoFTell(void* handle);
int QoFIsEof(void* handle);
long QoFGetLen(void* handle);
int QoFClose(void* handle);
unsigned QoFGetVersion();

// The whole file through a handle; empty when it is missing or empty.
StringT QoFReadAll(const char* path);
