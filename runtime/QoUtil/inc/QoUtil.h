#pragma once
// The utility singleton: platform id, the host's memory record, host-name
// resolution with a cache, date splitting, the string resources, the default
// font, the GBK lead-byte test and the salted request keys. The shared clock
// is QoTime.h's.

#include "StringT.h"
#include "TSingleton.h"

#include <cstdint>
#include <iconv.h>
#include <map>

class CQoEvtSet;
class QoEvtFunc;

// h = h * 33 + byte over the unsigned bytes of a NUL-terminated text, 32-bit
// wrap-around; the empty text (and null) give 0.
int Str2ID(const char* s);

// A broken-down local time.
struct S_QODATE {
    int32_t nSecond;
    int32_t nMinute;
    int32_t nHour;
    int32_t nDay; // 1-31
    int32_t nMonth; // 1-12
    int32_t nYear; // full, e.g. 2013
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

    // A request key and the clock value mixed into it.
    struct SALT_KEY_INFO {
        StringT strKey; // 32 lowercase hex digits
        uint32_t dwTime = 0; // TimeGetTime() when the key was made
    };

    // Creates the string resources and reads them ("ini/strres.ini"), then the
    // font setting ("ini/font.ini"); both come through the file access layer,
    // so the packages are mounted first.
    CQoUtil();
    // Destroys the string resources and closes the lead-byte converter.
    virtual ~CQoUtil();

    // Opens the lead-byte converter; true even when it cannot be opened.
    bool Init();

    // Whether `byte` starts a double-byte GBK character (the first argument is
    // not used). Without an open converter the code page's lead range answers.
    bool IsDBCSLeadByte2D(unsigned, unsigned char byte) const;
    // Whether the byte at `pos` of a GBK text starts a double-byte character,
    // counting whole characters from the text's start.
    bool IsDBCSLeadByte(const StringT& text, int pos) const;

    // Reads the "android=<name>|<size>" entry of "ini/font.ini". False when the
    // file is missing (empty name, size 0) or has no such entry; a missing or
    // zero size becomes 20 (logged).
    bool GameFontCreate();
    const char* GetDefaultFontName() const { return m_strDefaultFontName.c_str(); }
    unsigned GetFontSize() const { return m_uFontSize; }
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

    // Splits the low 32 bits of a POSIX time into local date and time; false
    // (with the date assertion) for those a 32-bit time_t cannot hold (2^31 on).
    static bool ParseTime(unsigned long long seconds, S_QODATE& out);
    // IPv4 address in network byte order, cached per name; -1 when unresolvable
    // (nothing cached then). Blocks on the resolver. The cache takes no lock:
    // only the socket layer uses it, on the game thread when it connects; the
    // HTTP service resolves on its own threads through its own locked cache.
    int32_t GetHostAddrByName(const StringT& host);

    // Every byte XORed with the build's key byte; each undoes the other and itself.
    static StringT Encrypt(const StringT& text);
    static StringT Decrypt(const StringT& text);
    // The root attribute `name` (exact case) of the scrambled XML salt file,
    // read through the file access layer; empty when the file is missing,
    // empty or not XML, or has no such attribute.
    static StringT GetServerSalt(const StringT& name, const StringT& file);
    // kind "ACCOUNT" (exactly) signs MD5(text + salt + time), any other kind
    // MD5(text + time + salt); the salt comes from `file`, or the build's
    // default for the kind when the file gives none.
    static SALT_KEY_INFO MakeSaltKey(const StringT& text, const StringT& kind, const StringT& file);

private:
    CQoEvtSet* EventSet();
    // Event 0 with a plain record: the handler's answer, 0 when there is none.
    int FireMemoryEvent();
    void CloseLeadByteConv();

    StringT m_strDefaultFontName;
    std::map<StringT, uint32_t> m_hostCache;
    iconv_t m_hLeadByteConv = reinterpret_cast<iconv_t>(-1);
    uint32_t m_uFontSize = 0;
    CQoEvtSet* m_pEvtSet = nullptr;
    MEM_INFO m_memInfo;
};
