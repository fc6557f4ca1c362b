#include "QoUtil.h"

#include "Md5.h"
#include "QoCheck.h"
#include "QoFileAccess.h"
#include "QoSecrets.h"
#include "QoXml.h"
#include "StrRes.h"
#include "TEvent.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>

namespace {

long long WallSeconds()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<long long>(now.tv_sec);
}

// Held in a function so a caller from another file's static initialiser still
// finds the origin set; the namespace-scope copy below takes it at load.
long long OriginSeconds()
{
    static const long long origin = WallSeconds();
    return origin;
}

[[maybe_unused]] const long long g_originAtLoad = OriginSeconds();

std::atomic<QoTimeSource> g_timeSource { nullptr };

constexpr double kBytesPerMegabyte = 1048576.0;

const iconv_t kNoConv = reinterpret_cast<iconv_t>(-1);

// Converts the bytes with `conv` into a scratch buffer; false when iconv
// stops on them (an incomplete or invalid sequence).
bool Converts(iconv_t conv, const char* bytes, size_t count)
{
    char* in = const_cast<char*>(bytes);
    char scratch[8];
    char* out = scratch;
    size_t outLeft = sizeof(scratch);
    return iconv(conv, &in, &count, &out, &outLeft) != static_cast<size_t>(-1);
}

// C atoi's reading of a number, without its undefined overflow.
int ReadInt(const StringT& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

void LogWrongFontSettings()
{
    WriteLog("Wrong Font.ini settings!");
}

} // namespace

uint32_t TimeGetTime()
{
    if (QoTimeSource source = g_timeSource.load(std::memory_order_acquire))
        return source();
    struct timeval now;
    gettimeofday(&now, nullptr);
    // The origin's microseconds are not subtracted: within each second the
    // clock's milliseconds follow the wall clock's.
    const long long elapsed = static_cast<long long>(now.tv_sec) - OriginSeconds();
    return static_cast<uint32_t>(elapsed * 1000 + now.tv_usec / 1000);
}

void QoSetTimeSource(QoTimeSource source)
{
    g_timeSource.store(source, std::memory_order_release);
}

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

bool CQoUtil::Init()
{
    CloseLeadByteConv();
    m_hLeadByteConv = iconv_open("UTF-16", "CP936");
    // The first conversion writes the byte-order mark: spend it here, so that
    // every single-byte probe later sees only its own character.
    if (m_hLeadByteConv != kNoConv)
        Converts(m_hLeadByteConv, "a", 1);
    return true;
}

void CQoUtil::CloseLeadByteConv()
{
    if (m_hLeadByteConv != kNoConv)
        iconv_close(m_hLeadByteConv);
    m_hLeadByteConv = kNoConv;
}

bool CQoUtil::IsDBCSLeadByte2D(unsigned, unsigned char byte) const
{
    if (m_hLeadByteConv == kNoConv)
        return byte >= 0x81 && byte <= 0xFE;
    const char single = static_cast<char>(byte);
    return !Converts(m_hLeadByteConv, &single, 1);
}

bool CQoUtil::IsDBCSLeadByte(const StringT& text, int pos) const
{
    if (text.empty() || pos < 0 || static_cast<size_t>(pos) >= text.size()
        || !IsDBCSLeadByte2D(0, static_cast<unsigned char>(text[pos])))
        return false;
    int lastLead = -1;
    for (int at = 0; at < pos;) {
        if (IsDBCSLeadByte2D(0, static_cast<unsigned char>(text[at]))) {
            lastLead = at;
            at += 2;
        } else {
            at += 1;
        }
    }
    // A lead-looking byte right after a lead byte is that character's second half.
    return pos == 0 || lastLead != pos - 1;
}

bool CQoUtil::GameFontCreate()
{
    m_strDefaultFontName.clear();
    m_uFontSize = 0;
    void* buffer = nullptr;
    unsigned size = 0;
    if (QoFDump("ini/font.ini", buffer, size) != QOR_OK)
        return false;
    const StringT text(static_cast<const char*>(buffer), size);
    QoFUndump(buffer);
    const char kKey[] = "android=";
    const size_t key = text.find(kKey);
    if (key == StringT::npos) {
        LogWrongFontSettings();
        return false;
    }
    // The setting ends with its line, LF or CR LF. Looking for the first CR LF
    // before any LF would run an LF-ended line into a later CR LF-ended one.
    StringT setting = text.substr(key + sizeof(kKey) - 1);
    const size_t lineEnd = setting.find('\n');
    if (lineEnd != StringT::npos)
        setting.erase(lineEnd > 0 && setting[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd);
    const size_t bar = setting.rfind('|');
    if (bar == StringT::npos) {
        LogWrongFontSettings();
        return false;
    }
    m_strDefaultFontName = setting.substr(0, bar);
    m_uFontSize = static_cast<uint32_t>(ReadInt(setting.substr(bar + 1)));
    if (m_uFontSize == 0) {
        m_uFontSize = 20;
        LogWrongFontSettings();
    }
    return true;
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
    const time_t posixTime = static_cast<time_t>(static_cast<uint32_t>(seconds));
    // tzset() + localtime_r(): localtime()'s reading of the current zone,
    // without its shared result buffer.
    tzset();
    struct tm local;
    const struct tm* pTime = localtime_r(&posixTime, &local);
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

int32_t CQoUtil::GetHostAddrByName(const StringT& host)
{
    auto cached = m_hostCache.find(host);
    if (cached != m_hostCache.end())
        return static_cast<int32_t>(cached->second);
    // getaddrinfo rather than gethostbyname: the HTTP threads resolve at the
    // same time, and gethostbyname answers in one process-wide buffer.
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return -1;
    const bool hasAddress = found && found->ai_addr && found->ai_family == AF_INET;
    const uint32_t address
        = hasAddress ? reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr : 0;
    freeaddrinfo(found);
    if (!hasAddress)
        return -1;
    m_hostCache[host] = address;
    return static_cast<int32_t>(address);
}

int Str2ID(const char* s)
{
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); p && *p; ++p)
        h = h * 33 + *p;
    return static_cast<int>(h);
}

StringT CQoUtil::Encrypt(const StringT& text)
{
    StringT out(text);
    for (char& c : out)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ QO_XOR_KEY);
    return out;
}

StringT CQoUtil::Decrypt(const StringT& text)
{
    return Encrypt(text);
}

StringT CQoUtil::GetServerSalt(const StringT& name, const StringT& file)
{
    const StringT scrambled = QoFReadAll(file.c_str());
    if (scrambled.empty())
        return StringT();
    // The parser writes into its text, which must end with a NUL.
    StringT text = Decrypt(scrambled);
    CQoXmlDoc doc(true, false);
    doc.HideTextInErrors();
    const CQoXmlNode* root = doc.FromBuffer(&text[0]);
    if (!root)
        return StringT();
    return root->GetAttrValue(name);
}

CQoUtil::SALT_KEY_INFO CQoUtil::MakeSaltKey(const StringT& text, const StringT& kind, const StringT& file)
{
    const bool account = kind == "ACCOUNT";
    SALT_KEY_INFO info;
    info.dwTime = TimeGetTime();
    const StringT timeText = std::to_string(info.dwTime);
    StringT salt = GetServerSalt(kind, file);
    if (salt.empty())
        salt = account ? QO_ACCOUNT_KEY : QO_SERVER_KEY;
    const StringT input = account ? text + salt + timeText : text + timeText + salt;
    info.strKey = CMd5(input).GetResult();
    return info;
}
