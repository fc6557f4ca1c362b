/*
 * Starts a handle at position zero with no stream, and closes any stream attached later on
 * destruction.
 */
#include "QoFileHandle.h"

CQoFileHandle::CQoFileHandle(const StringT& path, int kind, uint32_t size, CQoFile* owner)
    : m_pStream(nullptr)
    , m_strPath(path)
    , m_uSize(size)
    , m_uPos(0)
    , m_nKind(kind)
    , m_pOwner(owner)
{
}

CQoFileHandle::~CQoFileHandle()
{
    if (m_pStream)
        std::fclose(m_pStream);
}
