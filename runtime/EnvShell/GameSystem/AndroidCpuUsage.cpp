#include "AndroidCpuUsage.h"

#include <android/log.h>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace {

const char* const kMemInfoPath = "/proc/meminfo";

// Skips white space and the label token, then reads an unsigned decimal
// number; `p` ends after it. 0 when there is none.
unsigned long ReadLabelledNumber(const char*& p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n')
        ++p;
    while (*p == ' ' || *p == '\t')
        ++p;
    unsigned long value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + static_cast<unsigned long>(*p++ - '0');
    return value;
}

void RealWallClock(struct timeval* pNow)
{
    gettimeofday(pNow, nullptr);
}

} // namespace

AndroidCpuUsage* AndroidCpuUsage::GetInstance()
{
    static AndroidCpuUsage* s_instance = new (std::nothrow) AndroidCpuUsage();
    return s_instance;
}

AndroidCpuUsage::AndroidCpuUsage()
    : m_lPageSize(sysconf(_SC_PAGESIZE))
{
}

void AndroidCpuUsage::LogProcessNotFound()
{
    __android_log_write(ANDROID_LOG_ERROR, "ANDROIDSYSINFO", "AndroidCpuUsage Error: process not found!\n");
}

std::string AndroidCpuUsage::StatPath() const
{
    if (!m_strStatPath.empty())
        return m_strStatPath;
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(getpid()));
    return path;
}

// The kernel lists total memory on the first line and free memory on the second.
void AndroidCpuUsage::getProcMemory()
{
    FILE* file = fopen(m_strMemInfoPath.empty() ? kMemInfoPath : m_strMemInfoPath.c_str(), "r");
    if (!file) {
        LogProcessNotFound();
        return;
    }
    char buffer[255] = {};
    const size_t read = fread(buffer, 1, sizeof(buffer) - 1, file);
    fclose(file);
    buffer[read] = '\0';
    const char* p = buffer;
    m_sample.ulTotalMemory = ReadLabelledNumber(p);
    while (*p && *p != '\n')
        ++p;
    m_sample.ulFreeMemory = ReadLabelledNumber(p);
}

void AndroidCpuUsage::getProcCPUStat()
{
    FILE* file = fopen(StatPath().c_str(), "r");
    if (!file) {
        LogProcessNotFound();
        return;
    }
    char line[256] = {};
    const bool bRead = fgets(line, sizeof(line), file) != nullptr;
    fclose(file);
    if (!bRead)
        return;
    // Fields 14 to 17 (user, system, children's user and system time in clock
    // ticks) and 24 (resident set in pages).
    systemCPUdata sample = m_sample;
    if (sscanf(line,
            "%*d %*s %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu %ld %ld %*d %*d %*u %*u %*d "
            "%*u %lu",
            &sample.ulUserTime, &sample.ulSystemTime, &sample.lChildUserTime, &sample.lChildSystemTime,
            &sample.ulRssPages)
        == 5)
        m_sample = sample;
}

unsigned long AndroidCpuUsage::GetTotalMemory()
{
    if (m_sample.ulTotalMemory == 0)
        getProcMemory();
    return m_sample.ulTotalMemory;
}

unsigned long AndroidCpuUsage::GetAvailMemory()
{
    getProcMemory();
    return m_sample.ulFreeMemory;
}

unsigned long AndroidCpuUsage::GetMemoryRss() const
{
    // Kilobytes per page first: pages times bytes overflows a 32-bit long
    // from 4 GiB on.
    return m_sample.ulRssPages * (static_cast<unsigned long>(m_lPageSize) / 1024);
}

float AndroidCpuUsage::GetUsedCpu()
{
    (m_pClock ? m_pClock : &RealWallClock)(&m_curTime);
    getProcCPUStat();
    float fUsage = 0;
    if (m_prevTime.tv_sec != 0 || m_prevTime.tv_usec != 0) {
        long long elapsed = (static_cast<long long>(m_curTime.tv_usec) - m_prevTime.tv_usec) / 1000
            + (static_cast<long long>(m_curTime.tv_sec) - m_prevTime.tv_sec) * 1000;
        if (elapsed < 1)
            elapsed = 1;
        // Clock ticks of 10 ms, as milliseconds of CPU time per elapsed
        // millisecond. The sums are taken in 64 bits: in a 32-bit long they
        // wrap from 2^32 ticks on.
        const long long ticks = static_cast<long long>(m_sample.ulUserTime)
            + static_cast<long long>(m_sample.ulSystemTime) - static_cast<long long>(m_ulPrevUserTime)
            - static_cast<long long>(m_ulPrevSystemTime);
        fUsage = static_cast<float>(static_cast<double>(ticks) * 10 * 100 / static_cast<double>(elapsed));
    }
    m_prevTime = m_curTime;
    m_ulPrevUserTime = m_sample.ulUserTime;
    m_ulPrevSystemTime = m_sample.ulSystemTime;
    m_lPrevChildUserTime = m_sample.lChildUserTime;
    m_lPrevChildSystemTime = m_sample.lChildSystemTime;
    return fUsage;
}

void AndroidCpuUsage::SetProcPaths(const std::string& strMemInfo, const std::string& strStat)
{
    m_strMemInfoPath = strMemInfo;
    m_strStatPath = strStat;
}

void AndroidCpuUsage::SetWallClock(WallClock pClock)
{
    m_pClock = pClock;
}

void AndroidCpuUsage::ResetSamples()
{
    m_prevTime = {};
    m_curTime = {};
    m_ulPrevUserTime = 0;
    m_ulPrevSystemTime = 0;
    m_lPrevChildUserTime = 0;
    m_lPrevChildSystemTime = 0;
    m_sample = systemCPUdata();
}
