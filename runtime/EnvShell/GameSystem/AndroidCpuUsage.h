#pragma once
// Samples this process's CPU use and resident memory and the device's memory
// from the Linux process files, for the host's memory report and the texture
// format choice. Game thread only: it takes no lock.

#include <string>
#include <sys/time.h>

class AndroidCpuUsage {
public:
    // The sampler, created with plain new on first use and kept for the whole
    // process; null only when that creation fails.
    static AndroidCpuUsage* GetInstance();

    // Device total memory in KB: read on the first call (and while it is 0),
    // then remembered.
    unsigned long GetTotalMemory();
    // Device free memory in KB, read on every call.
    unsigned long GetAvailMemory();
    // Resident set of the last process sample in KB.
    unsigned long GetMemoryRss() const;
    // CPU use of this process since the previous call in percent (above 100
    // with several cores); 0 on the first call. Takes a process sample.
    float GetUsedCpu();

    // ---- Test seams (not reachable from scripts) ----
    // Replace "/proc/meminfo" and "/proc/<own pid>/stat"; empty restores each.
    void SetProcPaths(const std::string& strMemInfo, const std::string& strStat);
    // Replaces the wall clock GetUsedCpu reads; null restores it.
    using WallClock = void (*)(struct timeval* pNow);
    void SetWallClock(WallClock pClock);
    // Forgets the previous samples and the remembered total, as at creation.
    void ResetSamples();

private:
    struct systemCPUdata {
        unsigned long ulUserTime = 0;
        unsigned long ulSystemTime = 0;
        long lChildUserTime = 0;
        long lChildSystemTime = 0;
        unsigned long ulRssPages = 0;
        unsigned long ulFreeMemory = 0; // KB
        unsigned long ulTotalMemory = 0; // KB
    };

    AndroidCpuUsage();
    void getProcMemory();
    void getProcCPUStat();
    std::string StatPath() const;
    static void LogProcessNotFound();

    struct timeval m_prevTime = {};
    struct timeval m_curTime = {};
    unsigned long m_ulPrevUserTime = 0;
    unsigned long m_ulPrevSystemTime = 0;
    long m_lPrevChildUserTime = 0;
    long m_lPrevChildSystemTime = 0;
    systemCPUdata m_sample;
    long m_lPageSize = 0;

    std::string m_strMemInfoPath;
    std::string m_strStatPath;
    WallClock m_pClock = nullptr;
};
