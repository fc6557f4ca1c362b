#pragma once
// The utility singleton: shared clock, platform id, the host's memory record,
// host-name resolution with a cache, and date splitting.

#include <cstdint>
#include <map>

#include "StringT.h"
#include "TSingleton.h"

class CQoEvtSet;
class QoEvtFunc;

// Milliseconds since the library was loaded (wraps after about 49.7 days).
// Safe from any thread.
uint32_t TimeGetTime();

// Test seam: replaces the clock behind TimeGetTime; null restores the real one.
using QoTimeSource = uint32_t (*)();
void QoSetTimeSource(QoTimeSource source);

// A broken-down local time.
struct S_QODATE {
    int32_t nSecond;
    int32_t nMinute;
    int32_t nHour;
    int32_t nDay;    // 1-31
    int32_t nMonth;  // 1-12
    int32_t nYear;   // full, e.g. 2013
};

class CQoUtil : public TSingleton<CQoUtil> {
public:
    enum { E_TP_WIN32 = 0, E_TP_MAC = 1, E_TP_ANDROID = 2 };

    // The memory record the host platform fills in.
    struct MEM_INFO {
        uint32_t uMemUsed = 0;
        uint32_t uMemVirtual = 0;
        uint32_t uMemAvailble = 0;
        int32_t nWarningLev = 0;
        float fCpuUsage = 0;
    };

    CQoUtil();
    virtual ~CQoUtil();

    bool Init();
    static int GetPlatform() { return E_TP_ANDROID; }

    // Event id 0 refreshes the memory record. The set is created on first use
    // and answers 1; 0 means no set could be made (a pointer handler then stays
    // the caller's, a copy of a const one is destroyed again).
    int RegisterEvent(int id, QoEvtFunc* handler);
    int RegisterEvent(int id, const QoEvtFunc& handler);

    // Fires event 0 (when a handler set exists) so the record is fresh, then answers it.
    MEM_INFO* GetCurrentMem();
    void SetCurrentMem(MEM_INFO& info);
    // Logs the record in megabytes, only when a handler refreshed it.
    void PrintCurrentMem();

    // Splits the low 32 bits of a POSIX time into local date and time.
    static bool ParseTime(unsigned long long seconds, S_QODATE& out);
    // IPv4 address in network byte order, cached per name; -1 when unresolvable
    // (nothing cached then). Blocks on the resolver. The cache takes no lock:
    // one thread at a time (the network thread when it connects).
    int32_t GetHostAddrByName(const StringT& host);

private:
    CQoEvtSet* EventSet();
    // Event 0 with a plain record: the handler's answer, 0 when there is none.
    int FireMemoryEvent();

    std::map<StringT, uint32_t> m_hostCache;
    CQoEvtSet* m_pEvtSet = nullptr;
    MEM_INFO m_memInfo;
};
