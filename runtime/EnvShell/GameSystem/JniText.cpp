#include "JniText.h"

#include "QoBytes.h"
#include "Utf8.h"

#include <cstdint>
#include <vector>

namespace {

const char32_t kReplacement = 0xFFFD;

bool Continues(const unsigned char* s, size_t n, size_t i)
{
    return i < n && (s[i] & 0xC0) == 0x80;
}

// A three-byte form at `i` (surrogates included); 0 when there is none.
size_t DecodeThree(const unsigned char* s, size_t n, size_t i, char32_t& cp)
{
    if (s[i] < 0xE0 || s[i] > 0xEF || !Continues(s, n, i + 1) || !Continues(s, n, i + 2))
        return 0;
    cp = (char32_t(s[i] & 0x0F) << 12) | (char32_t(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
    return cp < 0x800 ? 0 : 3;
}

// Length of the well-formed sequence starting at `i` and its code point, or 0
// when the bytes there do not form one. The VM's two modified forms count as
// well formed, so its own texts come back unchanged.
size_t DecodeOne(const unsigned char* s, size_t n, size_t i, char32_t& cp)
{
    const unsigned char b0 = s[i];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    if (b0 == 0xC0 && i + 1 < n && s[i + 1] == 0x80) {
        cp = 0;
        return 2;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF && Continues(s, n, i + 1)) {
        cp = (char32_t(b0 & 0x1F) << 6) | (s[i + 1] & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (DecodeThree(s, n, i, cp) == 0 || (cp >= 0xDC00 && cp <= 0xDFFF))
            return 0;
        if (cp < 0xD800 || cp > 0xDBFF)
            return 3;
        // A high surrogate is whole only with a low one right after it.
        char32_t low = 0;
        if (i + 3 < n && DecodeThree(s, n, i + 3, low) == 3 && low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            return 6;
        }
        return 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && Continues(s, n, i + 1) && Continues(s, n, i + 2)
        && Continues(s, n, i + 3)) {
        cp = (char32_t(b0 & 0x07) << 18) | (char32_t(s[i + 1] & 0x3F) << 12)
            | (char32_t(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
        return (cp < 0x10000 || cp > 0x10FFFF) ? 0 : 4;
    }
    return 0;
}

void Append(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// UTF-8 decoded; false at the first ill-formed sequence unless `lenient`,
// which puts U+FFFD for each ill-formed byte and goes on.
bool DecodeUtf8(const StringT& text, bool lenient, std::u16string& out)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        char32_t cp = 0;
        const size_t len = DecodeOne(s, n, i, cp);
        if (len == 0) {
            if (!lenient)
                return false;
            Append(out, kReplacement);
            ++i;
            continue;
        }
        Append(out, cp);
        i += len;
    }
    return true;
}

// The whole text as GBK; false when any part of it does not convert.
bool DecodeGbk(const StringT& text, std::u16string& out)
{
    static Qo::Utf8::CConv s_conv("UTF-16LE", "GBK");
    if (!s_conv.IsOpen())
        return false;
    iconv(s_conv.Get(), nullptr, nullptr, nullptr, nullptr);
    std::vector<char> input(text.begin(), text.end());
    std::vector<char> output(text.size() * 2 + 2);
    char* in = input.data();
    size_t inLeft = input.size();
    char* outPtr = output.data();
    size_t outLeft = output.size();
    if (iconv(s_conv.Get(), &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return false;
    const size_t produced = output.size() - outLeft;
    const auto* bytes = reinterpret_cast<const unsigned char*>(output.data());
    for (size_t k = 0; k + 1 < produced; k += 2)
        out.push_back(static_cast<char16_t>(QoGetLe16(bytes + k)));
    return true;
}

} // namespace

std::u16string QoJniUtf16(const StringT& strText)
{
    std::u16string out;
    if (DecodeUtf8(strText, false, out))
        return out;
    out.clear();
    if (DecodeGbk(strText, out))
        return out;
    out.clear();
    DecodeUtf8(strText, true, out);
    return out;
}

jstring QoJniNewString(JNIEnv* env, const StringT& strText)
{
    if (!env)
        return nullptr;
    const std::u16string utf16 = QoJniUtf16(strText);
    jstring result
        = env->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size()));
    if (!result)
        env->ExceptionClear();
    return result;
}

StringT QoJniGetString(JNIEnv* env, jstring jText)
{
    if (!env || !jText)
        return StringT();
    const char* chars = env->GetStringUTFChars(jText, nullptr);
    if (!chars) {
        env->ExceptionClear();
        return StringT();
    }
    StringT text(chars);
    env->ReleaseStringUTFChars(jText, chars);
    return text;
}
