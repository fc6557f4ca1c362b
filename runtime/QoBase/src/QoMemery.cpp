#include "QoMemery.h"

#include "QoCheck.h"

#include <cinttypes>
#include <cstdlib>

namespace {

IQoMemery* s_lpQoMemery = nullptr;

// Requests above this size are suspicious (logged) but still served.
constexpr uint32_t kLargeAlloc = 10000000;

} // namespace

bool IQoMemery::CreateInstance(const char* moduleName)
{
    s_lpQoMemery = new (std::nothrow) CQoMemery(moduleName);
    return s_lpQoMemery != nullptr;
}

IQoMemery* IQoMemery::GetInstance()
{
    QO_ASSERT(s_lpQoMemery);
    return s_lpQoMemery;
}

void IQoMemery::ReleaseInstance()
{
    if (!s_lpQoMemery)
        return;
    delete s_lpQoMemery;
    s_lpQoMemery = nullptr;
}

CQoMemery::CQoMemery(const char* moduleName)
    : m_bDumpLeak(false)
    , m_strModule(moduleName)
    , m_nRecorded(0)
{
}

CQoMemery::~CQoMemery()
{
    CQoLockGuard hold(m_lock);
    for (auto& entry : m_allocMap)
        std::free(entry.first);
    m_allocMap.clear();
    m_nRecorded.store(0, std::memory_order_relaxed);
}

void* CQoMemery::AllocBytes(uint32_t size, const char* file, uint32_t line)
{
    // The common case ends in malloc itself, with nothing kept across the call.
    if (size <= kLargeAlloc && !m_bDumpLeak.load(std::memory_order_relaxed))
        return std::malloc(size);
    return AllocChecked(size, file, line);
}

void* CQoMemery::AllocChecked(uint32_t size, const char* file, uint32_t line)
{
    if (size > kLargeAlloc)
        QO_ASSERT(false);
    void* block = std::malloc(size);
    if (m_bDumpLeak.load(std::memory_order_relaxed))
        RecordAlloc(block, size, file, line);
    return block;
}

void CQoMemery::RecordAlloc(void* block, uint32_t size, const char* file, uint32_t line)
{
    if (size > kLargeAlloc)
        QO_ASSERT(false);
    if (!block)
        return;
    CQoLockGuard hold(m_lock);
    m_allocMap[block] = ALLOC_INFO { size, StringT(file), line };
    m_nRecorded.store(m_allocMap.size(), std::memory_order_relaxed);
}

void CQoMemery::DeallocBytes(void* block)
{
    if (!block)
        return;
    // Only a recorded block has an entry to remove, whether or not tracking is
    // still on; an empty table means there is none.
    if (m_nRecorded.load(std::memory_order_relaxed) != 0)
        RecordDealloc(block);
    std::free(block);
}

void CQoMemery::RecordDealloc(void* block)
{
    CQoLockGuard hold(m_lock);
    m_allocMap.erase(block);
    m_nRecorded.store(m_allocMap.size(), std::memory_order_relaxed);
}

void CQoMemery::ReportLeaks()
{
    if (!m_bDumpLeak.load(std::memory_order_relaxed))
        return;
    CQoLockGuard hold(m_lock);
    if (m_allocMap.empty())
        return;
    WriteLog("-----------------Begin Module[%s] Memery Check----------------", m_strModule.c_str());
    for (const auto& entry : m_allocMap) {
        // The whole address: on a 32-bit build exactly "0x%x" of it; on a
        // 64-bit one "%x" would cut it to the low 32 bits.
        WriteLog("Memery Leak: Normal block at 0x%" PRIxPTR ", %d bytes at line:%d in file %s.",
            reinterpret_cast<uintptr_t>(entry.first), static_cast<int>(entry.second.uSize),
            static_cast<int>(entry.second.uLine), entry.second.strFile.c_str());
    }
    WriteLog("-----------------End Module[%s] Memery Check----------------", m_strModule.c_str());
}
