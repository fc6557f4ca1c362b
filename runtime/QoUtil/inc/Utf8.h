#pragma once
// Conversion between GBK (code page 936) and UTF-8. Game thread only: both
// conversions answer in one shared result buffer.

#include "StringT.h"

#include <iconv.h>

namespace Qo {
namespace Utf8 {

// One iconv descriptor, closed on destruction. IsOpen is false when the C
// library lacks one of the two encodings.
class CConv {
public:
    CConv(const char* szTo, const char* szFrom);
    virtual ~CConv();
    CConv(const CConv&) = delete;
    CConv& operator=(const CConv&) = delete;

    bool IsOpen() const { return m_hConv != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_hConv; }

private:
    iconv_t m_hConv;
};

// The UTF-8 form of a GBK text. The result is the shared buffer, holding
// exactly the converted bytes (no NUL padding); the next conversion
// overwrites it. Conversion stops at the first invalid or incomplete
// sequence, keeping what came before.
const StringT& FromAnsi(const StringT& gbk);

// The GBK form of a UTF-8 text, in the same shared buffer. A character GBK
// lacks becomes its transliteration, or "?" when there is none.
const StringT& ToAnsi(const StringT& utf8);

} // namespace Utf8
} // namespace Qo
