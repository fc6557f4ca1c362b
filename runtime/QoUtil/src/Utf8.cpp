#include "Utf8.h"

#include "QoCheck.h"

#include <cerrno>

namespace Qo {
namespace Utf8 {

namespace {

StringT& ResultBuffer()
{
    static StringT s_strResult;
    return s_strResult;
}

// Converts `input` into `out` with one pass of iconv, growing `out` whenever
// it runs out of room (a transliteration can be longer than its source), and
// stops at the first invalid or incomplete sequence. `out` ends up holding
// exactly the converted bytes.
void Convert(iconv_t conv, const StringT& input, size_t initialSize, StringT& out)
{
    iconv(conv, nullptr, nullptr, nullptr, nullptr);
    out.assign(initialSize, '\0');
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    size_t used = 0;
    for (;;) {
        char* outAt = &out[0] + used;
        size_t outLeft = out.size() - used;
        const size_t result = iconv(conv, &in, &inLeft, &outAt, &outLeft);
        used = out.size() - outLeft;
        if (result != static_cast<size_t>(-1) || errno != E2BIG)
            break;
        out.resize(out.size() * 2 + 16, '\0');
    }
    out.resize(used);
}

const StringT& ConvertShared(const CConv& conv, const StringT& input, size_t initialSize)
{
    StringT& result = ResultBuffer();
    const bool succ = conv.IsOpen();
    QO_ASSERT(succ);
    if (succ)
        Convert(conv.Get(), input, initialSize, result);
    return result;
}

} // namespace

CConv::CConv(const char* szTo, const char* szFrom)
    : m_hConv(iconv_open(szTo, szFrom))
{
}

CConv::~CConv()
{
    if (IsOpen())
        iconv_close(m_hConv);
}

const StringT& FromAnsi(const StringT& gbk)
{
    static CConv s_conv("utf-8", "GBK");
    // A double-byte GBK character takes three bytes in UTF-8.
    return ConvertShared(s_conv, gbk, gbk.size() * 2);
}

const StringT& ToAnsi(const StringT& utf8)
{
    static CConv s_conv("GBK//TRANSLIT", "utf-8");
    return ConvertShared(s_conv, utf8, utf8.size());
}

} // namespace Utf8
} // namespace Qo
