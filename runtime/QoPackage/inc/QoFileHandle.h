#pragma once
// One open file of the file access layer: a loose file read through its own
// stream, or a file inside a package read at a position of its own. Created and
// destroyed by the CQoFile it was opened through; one thread at a time.

#include "StringT.h"

#include <cstdint>
#include <cstdio>

class CQoFile;

class CQoFileHandle {
public:
    enum {
        KIND_LOOSE = 1,
        KIND_PACKED = 2,
    };

    CQoFileHandle(const StringT& path, int kind, uint32_t size, CQoFile* owner);
    // Closes the loose file's stream.
    virtual ~CQoFileHandle();
    CQoFileHandle(const CQoFileHandle&) = delete;
    CQoFileHandle& operator=(const CQoFileHandle&) = delete;

    FILE* m_pStream; // loose file only; owned
    StringT m_strPath; // the tidied path as requested
    uint32_t m_uSize; // the length when opened
    uint32_t m_uPos; // packaged file only
    int m_nKind; // KIND_LOOSE or KIND_PACKED
    CQoFile* m_pOwner; // the package it was opened through
};
