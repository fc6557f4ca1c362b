/*
 * Keeps a table of numbered strings behind one process-wide instance. CreateCurrent makes the
 * instance, InitTextIni fills it from an ini file of id=text lines, and QoGetStr looks ids up
 * through it until ReleaseCurrent. Lookups return pointers rather than copies.
 */
#include "StrRes.h"

#include "IQoMemery.h"
#include "QoCheck.h"
#include "QoFileAccess.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

CStrRes* s_pCurrent = nullptr;

// C atoi's reading of the id, without its undefined overflow.
uint32_t ReadId(const StringT& text)
{
    return static_cast<uint32_t>(static_cast<int>(std::strtol(text.c_str(), nullptr, 10)));
}

} // namespace

CStrRes* CStrRes::CreateCurrent()
{
    // A second call gets null, not the existing instance, which GetCurrent returns.
    if (s_pCurrent)
        return nullptr;
    s_pCurrent = QO_NEW(CStrRes);
    return s_pCurrent;
}

CStrRes* CStrRes::GetCurrent()
{
    return s_pCurrent;
}

void CStrRes::ReleaseCurrent()
{
    if (!s_pCurrent)
        return;
    s_pCurrent->Destroy();
    QoDelete(s_pCurrent);
    s_pCurrent = nullptr;
}

bool CStrRes::InitTextIni()
{
    void* handle = nullptr;
    if (QoFOpen("ini/strres.ini", handle) != QOR_OK)
        return false;
    const long length = QoFGetLen(handle);
    // The read answers its byte count as an int.
    if (length <= 0 || length >= std::numeric_limits<int>::max()) {
        QoFClose(handle);
        return false;
    }
    char* text = static_cast<char*>(QO_ALLOC_BYTES(static_cast<uint32_t>(length) + 1));
    const int nRead = text ? QoFRead(text, 1, static_cast<unsigned>(length), handle) : -1;
    if (nRead < 0) {
        QoFreeBytes(text);
        QoFClose(handle);
        return false;
    }
    text[nRead] = '\0';
    const char* const textEnd = text + nRead;
    for (const char* line = text; line < textEnd;) {
        const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', textEnd - line));
        if (!lineEnd) {
            ParseLine(line, textEnd - line);
            break;
        }
        const size_t lineLength = lineEnd - line;
        // Drops the '\r' of a Windows line ending so that it does not become part of the text.
        ParseLine(line, lineLength > 0 && line[lineLength - 1] == '\r' ? lineLength - 1 : lineLength);
        line = lineEnd + 1;
    }
    QoFreeBytes(text);
    QoFClose(handle);
    return true;
}

void CStrRes::ParseLine(const char* line, size_t length)
{
    if (length == 0 || line[0] == ';')
        return;
    const StringT entry(line, length);
    const size_t equals = entry.find('=');
    if (equals == StringT::npos)
        return;
    // Splits at the first '=', so 12=a=b stores "a=b" under 12. emplace keeps an existing entry:
    // the first of duplicate ids wins, whereas SetStr overwrites.
    m_mapStr.emplace(ReadId(entry.substr(0, equals)), entry.substr(equals + 1));
}

const char* CStrRes::GetStr(unsigned id) const
{
    const auto found = m_mapStr.find(id);
    if (found != m_mapStr.end())
        return found->second.c_str();
    // Misses share this buffer, so the next unknown id overwrites the text an earlier miss
    // returned.
    static char s_szMissing[32];
    std::snprintf(s_szMissing, sizeof(s_szMissing), "SE:%u", id);
    return s_szMissing;
}

void CStrRes::SetStr(unsigned id, const char* text)
{
    if (text)
        m_mapStr[id] = text;
}

void CStrRes::Destroy()
{
    m_mapStr.clear();
}

const char* QoGetStr(unsigned id)
{
    return s_pCurrent ? s_pCurrent->GetStr(id) : "";
}
