#pragma once
// The tracker behind IQoMemery.

#include <map>

#include "IQoMemery.h"
#include "QoLock.h"
#include "StringT.h"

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
    void EnableDumpMemeryLeak(bool enable) override { m_bDumpLeak = enable; }
    void ReportLeaks() override;

private:
    void RecordAlloc(void* block, uint32_t size, const char* file, uint32_t line);
    void RecordDealloc(void* block);

    volatile bool m_bDumpLeak;
    StringT m_strModule;
    CQoLock m_lock;  // guards m_allocMap
    std::map<void*, ALLOC_INFO> m_allocMap;
};
