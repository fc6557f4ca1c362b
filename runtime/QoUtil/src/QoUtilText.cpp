// The utility singleton's text services: the GBK lead-byte probe, the default
// font setting and the Str2ID text hash.

#include "QoFileAccess.h"
#include "QoUtil.h"

#include <cstdlib>

namespace {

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

int Str2ID(const char* s)
{
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); p && *p; ++p)
        h = h * 33 + *p;
    return static_cast<int>(h);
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
