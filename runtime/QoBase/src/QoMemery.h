#pragma once
// The tracker behind IQoMemery.

#include "IQoMemery.h"
#include "QoLock.h"
#include "StringT.h"

#include <atomic>
#include <cstddef>
#include <map>

class CQoMemery : public IQoMemery {
public:
    struct ALLOC_INFO {
        uint32_t uSize;
        StringT strFile;
        uint32_t uLine;
    };

    explicit CQoMemery(const char* moduleName);
    // Frees every block still recorded.
    ~CQoMemery() override;

    void* AllocBytes(uint32_t size, const char* file, uint32_t line) override;
    void DeallocBytes(void* block) override;
    void EnableDumpMemeryLeak(bool enable) override { m_bDumpLeak.store(enable, std::memory_order_relaxed); }
    void ReportLeaks() override;

private:
    // AllocBytes for oversized requests or while tracking; kept out of line.
    __attribute__((noinline)) void* AllocChecked(uint32_t size, const char* file, uint32_t line);
    void RecordAlloc(void* block, uint32_t size, const char* file, uint32_t line);
    void RecordDealloc(void* block);

    std::atomic<bool> m_bDumpLeak;
    StringT m_strModule;
    CQoLock m_lock; // guards m_allocMap
    std::map<void*, ALLOC_INFO> m_allocMap;
    // m_allocMap's size, readable without the lock: entries recorded before
    // tracking was switched off must still leave the table when their block is
    // freed, or destruction would free those blocks a second time.
    std::atomic<size_t> m_nRecorded;
};
