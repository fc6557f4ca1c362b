// The utility singleton's life, its memory record and date splitting. The
// lines that name this file's path stay here (the event set's tracked block,
// the date assertion); the clock, text services, host cache and salts have
// files of their own.

#include "QoUtil.h"

#include "QoCheck.h"
#include "StrRes.h"
#include "TEvent.h"

#include <cstdint>
#include <ctime>
#include <limits>

namespace {

constexpr double kBytesPerMegabyte = 1048576.0;

} // namespace

CQoUtil::CQoUtil()
{
    if (CStrRes* strRes = CStrRes::CreateCurrent())
        strRes->InitTextIni();
    GameFontCreate();
}

CQoUtil::~CQoUtil()
{
    CStrRes::ReleaseCurrent();
    CloseLeadByteConv();
    QoDelete(m_pEvtSet);
    m_pEvtSet = nullptr;
}

CQoEvtSet* CQoUtil::EventSet()
{
    if (!m_pEvtSet)
        m_pEvtSet = QO_NEW(CQoEvtSet);
    return m_pEvtSet;
}

int CQoUtil::RegisterEvent(int id, QoEvtFunc* handler)
{
    CQoEvtSet* events = EventSet();
    return events ? events->RegisterEvent(id, handler) : 0;
}

int CQoUtil::RegisterEvent(int id, const QoEvtFunc& handler)
{
    CQoEvtSet* events = EventSet();
    return events ? events->RegisterEvent(id, handler) : 0;
}

int CQoUtil::FireMemoryEvent()
{
    if (!m_pEvtSet)
        return 0;
    QoEvtArgs args;
    return m_pEvtSet->FireEvent(args);
}

CQoUtil::MEM_INFO* CQoUtil::GetCurrentMem()
{
    FireMemoryEvent();
    return &m_memInfo;
}

void CQoUtil::SetCurrentMem(MEM_INFO& info)
{
    m_memInfo.uMemUsed = info.uMemUsed;
    m_memInfo.uMemVirtual = info.uMemVirtual;
    m_memInfo.uMemAvailble = info.uMemAvailble;
    m_memInfo.nWarningLev = info.nWarningLev;
    m_memInfo.fCpuUsage = info.fCpuUsage;
}

void CQoUtil::PrintCurrentMem()
{
    // Without a handler the record may be stale: print only what was refreshed.
    if (!FireMemoryEvent())
        return;
    WriteLog("Memory in use (in m-bytes): %f m, virtula memory: %f m, avaliable memory: %f m",
        m_memInfo.uMemUsed / kBytesPerMegabyte, m_memInfo.uMemVirtual / kBytesPerMegabyte,
        m_memInfo.uMemAvailble / kBytesPerMegabyte);
}

bool CQoUtil::ParseTime(unsigned long long seconds, S_QODATE& out)
{
    const uint32_t low = static_cast<uint32_t>(seconds);
    struct tm local;
    const struct tm* pTime = nullptr;
    // A 32-bit time_t (the device's) ends in January 2038: read as one, the
    // low bits from 2^31 on are a date before 1970, so they are refused rather
    // than split into the wrong century.
    constexpr bool kWideTime = sizeof(time_t) > sizeof(uint32_t);
    if (kWideTime || low <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        const time_t posixTime = static_cast<time_t>(low);
        // tzset() + localtime_r(): localtime()'s reading of the current zone,
        // without its shared result buffer.
        tzset();
        pTime = localtime_r(&posixTime, &local);
    }
    QO_ASSERT(pTime && "a date before midnight, January 1, 1970");
    if (!pTime)
        return false;
    out.nSecond = pTime->tm_sec;
    out.nMinute = pTime->tm_min;
    out.nHour = pTime->tm_hour;
    out.nDay = pTime->tm_mday;
    out.nMonth = pTime->tm_mon + 1;
    out.nYear = pTime->tm_year + 1900;
    return true;
}
