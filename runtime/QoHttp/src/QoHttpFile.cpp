#include "QoHttpFile.h"

#include "QoLog.h"

#include <climits>

namespace {

// The length of an open stream, positioned at its end; -1 when it cannot be
// told or does not fit the sizes a download counts in.
long EndPosition(FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    return end > INT_MAX ? -1 : end;
}

} // namespace

CQoHttpFile::~CQoHttpFile()
{
    CloseFile();
}

bool CQoHttpFile::ReadBuffer(const char* data, int len)
{
    CQoLockGuard hold(m_lock);
    if (!m_pFile || !data || len <= 0)
        return true;
    const size_t size = static_cast<size_t>(len);
    const bool written = std::fwrite(data, 1, size, m_pFile) == size;
    // Flushed piece by piece, so a killed process keeps what arrived and the
    // next request resumes from the file's length.
    const bool flushed = std::fflush(m_pFile) == 0;
    if (written && flushed)
        return true;
    WriteLog("QoPatch: Write Data Into File Failed!");
    return false;
}

void CQoHttpFile::SetFileSize(int nTotal, int nSize)
{
    CQoLockGuard hold(m_lock);
    m_nTotal = nTotal;
    m_nSize = nSize;
}

int CQoHttpFile::GetFileSize()
{
    CQoLockGuard hold(m_lock);
    return m_nSize;
}

void CQoHttpFile::SetHasRecvSize(int nSize)
{
    CQoLockGuard hold(m_lock);
    m_nRecv = nSize;
}

int CQoHttpFile::GetHasRecvSize()
{
    CQoLockGuard hold(m_lock);
    return m_nRecv;
}

void CQoHttpFile::SetFileName(const StringT& strFileName)
{
    CQoLockGuard hold(m_lock);
    m_strFileName = strFileName;
}

StringT CQoHttpFile::GetFileName()
{
    CQoLockGuard hold(m_lock);
    return m_strFileName;
}

bool CQoHttpFile::OpenFile()
{
    CQoLockGuard hold(m_lock);
    CloseLocked();
    // Append mode: every write lands at the end, after what earlier
    // responses stored.
    m_pFile = std::fopen(m_strFileName.c_str(), "ab");
    const long end = m_pFile ? EndPosition(m_pFile) : -1;
    if (end < 0) {
        CloseLocked();
        WriteLog("QoPatch: Open File To Write Failed!");
        return false;
    }
    m_nInitSize = static_cast<int>(end);
    return true;
}

void CQoHttpFile::CloseFile()
{
    CQoLockGuard hold(m_lock);
    CloseLocked();
}

int CQoHttpFile::GetInitFileSize()
{
    CQoLockGuard hold(m_lock);
    if (m_pFile)
        return m_nInitSize;
    FILE* file = std::fopen(m_strFileName.c_str(), "ab");
    const long end = file ? EndPosition(file) : -1;
    if (file)
        std::fclose(file);
    if (end < 0) {
        WriteLog("QoPatch: Open File To GetSize Failed!");
        return 0;
    }
    return static_cast<int>(end);
}

bool CQoHttpFile::IsDownloadComplete()
{
    CQoLockGuard hold(m_lock);
    return m_nSize == m_nRecv;
}

void CQoHttpFile::ResetDownloadInfo()
{
    CQoLockGuard hold(m_lock);
    CloseLocked();
    m_nRecv = 0;
    m_nInitSize = 0;
    m_nTotal = 0;
    m_nSize = 0;
}

void CQoHttpFile::CloseLocked()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
}
