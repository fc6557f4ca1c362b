#pragma once
// The download sink over a file on disk: every piece of the body is appended
// and flushed at once, so a cut download keeps what arrived and the next
// request resumes from the file's length.

#include "IQoHttp.h"
#include "QoLock.h"

#include <cstdio>

class CQoHttpFile final : public IHttpBufferReader {
public:
    CQoHttpFile() = default;
    // Closes the file.
    ~CQoHttpFile() override;
    CQoHttpFile(const CQoHttpFile&) = delete;
    CQoHttpFile& operator=(const CQoHttpFile&) = delete;

    // Appends `len` bytes and flushes; true when they were stored, or when
    // there is nothing to do (the file is not open, data is null). A short
    // write or failed flush reports "QoPatch: Write Data Into File Failed!"
    // and answers false, so the attempt ends instead of leaving a broken file.
    bool ReadBuffer(const char* data, int len) override;
    // Size fields, under the reader's lock (the game thread reads them while
    // the transaction's thread writes).
    void SetFileSize(int nTotal, int nSize) override;
    int GetFileSize() override;
    void SetHasRecvSize(int nSize) override;
    int GetHasRecvSize() override;
    void SetFileName(const StringT& strFileName) override;
    StringT GetFileName() override;
    // Opens for appending (created if missing) and records the length found
    // as the initial size; "QoPatch: Open File To Write Failed!" and false when
    // it cannot be opened.
    bool OpenFile() override;
    void CloseFile() override;
    // The initial size while open; otherwise the file's length now (created
    // if missing), or 0 with "QoPatch: Open File To GetSize Failed!".
    int GetInitFileSize() override;

    // Whether this response's bytes have all arrived.
    bool IsDownloadComplete();
    // Closes the file and zeroes every size.
    void ResetDownloadInfo();

private:
    // Closes the stream; m_lock is held.
    void CloseLocked();

    StringT m_strFileName;
    FILE* m_pFile = nullptr;
    int m_nInitSize = 0;
    int m_nSize = 0;
    int m_nTotal = 0;
    int m_nRecv = 0;
    // Guards every field: the game thread reads the sizes and the file name
    // while the transaction's thread writes.
    CQoLock m_lock;
};
