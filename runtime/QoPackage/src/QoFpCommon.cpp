#include "QoFpCommon.h"

#include <cstring>
#include <sys/stat.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "hash words are read in place as little-endian");

namespace {

constexpr size_t kHashBytes = 256;

uint32_t RotateLeft1(uint32_t v)
{
    return (v << 1) | (v >> 31);
}

// Low and high halves of the product folded back into 32 bits with the carry
// added in again (end-around carry).
uint32_t MixX(uint32_t x, uint32_t a)
{
    const uint64_t p = static_cast<uint64_t>(x) * a;
    const uint32_t low = static_cast<uint32_t>(p);
    const uint32_t high = static_cast<uint32_t>(p >> 32);
    const uint64_t t = static_cast<uint64_t>(low) + high + (high != 0 ? 1u : 0u);
    return static_cast<uint32_t>(t) + (t >> 32 ? 1u : 0u);
}

uint32_t MixY(uint32_t y, uint32_t b)
{
    const uint64_t q = static_cast<uint64_t>(y) * b;
    const uint32_t low = static_cast<uint32_t>(q);
    const uint32_t high2 = static_cast<uint32_t>(q >> 32) << 1;
    const uint64_t s = static_cast<uint64_t>(low) + high2;
    return static_cast<uint32_t>(s) + (s >> 32 ? 2u : 0u);
}

// Branch-free: paths are short and their letters unpredictable.
char LowerAscii(char c)
{
    return static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 'a' - 'A' : 0));
}

// Lowers A-Z in place, eight bytes at a time.
void LowerAsciiRun(char* text, size_t length)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    size_t n = 0;
    for (; n + 8 <= length; n += 8) {
        uint64_t word;
        std::memcpy(&word, text + n, 8);
        // Per byte, on its low seven bits: the high bit of low + 0x3F is set
        // from 'A' on, that of low + 0x25 after 'Z'; bytes from 0x80 up stay.
        const uint64_t low = word & (0x7F * kOnes);
        const uint64_t upper = ((low + 0x3F * kOnes) ^ (low + 0x25 * kOnes)) & ~word & (0x80 * kOnes);
        word |= upper >> 2;
        std::memcpy(text + n, &word, 8);
    }
    for (; n < length; ++n)
        text[n] = LowerAscii(text[n]);
}

bool HasDoubleSlash(const char* text, size_t length)
{
    const char* end = text + length;
    for (const char* slash = static_cast<const char*>(std::memchr(text, '/', length)); slash; slash
         = static_cast<const char*>(std::memchr(slash + 1, '/', static_cast<size_t>(end - slash - 1)))) {
        if (slash + 1 < end && slash[1] == '/')
            return true;
    }
    return false;
}

// Writes the tidied form of `path` (`length` bytes) into `out` (room for
// `room` bytes) and answers its length; stops when `out` is full.
size_t TidyInto(char* out, size_t room, const char* path, size_t length)
{
    while (length > 0 && (*path == '/' || *path == '\\')) {
        ++path;
        --length;
    }
    // Most paths are tidy already: one copy.
    if (!std::memchr(path, '\\', length) && !HasDoubleSlash(path, length)) {
        const size_t copied = length < room ? length : room;
        std::memcpy(out, path, copied);
        return copied;
    }
    size_t written = 0;
    bool previousSlash = false;
    for (size_t n = 0; n < length && written < room; ++n) {
        const char c = path[n];
        const bool slash = c == '/' || c == '\\';
        out[written] = slash ? '/' : c;
        // A slash right after a slash is written over by the next byte.
        written += !(slash && previousSlash);
        previousSlash = slash;
    }
    return written;
}

// The path hash of the first kHashBytes of `length` bytes (none of them NUL),
// A-Z lowered first when `lower`: the bytes as little-endian words, then the
// two end words.
uint32_t HashText(const char* text, size_t length, bool lower)
{
    length = length < kHashBytes ? length : kHashBytes;
    uint32_t m[kHashBytes / 4 + 2];
    const size_t words = (length + 3) / 4;
    if (words > 0)
        m[words - 1] = 0;
    if (length > 0)
        std::memcpy(m, text, length);
    if (lower)
        LowerAsciiRun(reinterpret_cast<char*>(m), length);
    m[words] = 0x9BE74448u;
    m[words + 1] = 0x66F42C48u;

    uint32_t v = 0xF4FA8928u;
    uint32_t x = 0x37A8470Eu;
    uint32_t y = 0x7758B42Bu;
    for (size_t k = 0; k < words + 2; ++k) {
        v = RotateLeft1(v);
        const uint32_t w = v ^ 0x267B0B11u;
        x ^= m[k];
        y ^= m[k];
        const uint32_t a = ((w + y) | 0x02040801u) & 0xBFEF7FDFu;
        const uint32_t b = ((w + x) | 0x00804021u) & 0x7DFEFBFFu;
        x = MixX(x, a);
        y = MixY(y, b);
    }
    return x ^ y;
}

} // namespace

bool CQoFpCommon::TidyFileName(StringT& out, const char* path)
{
    if (!path || !*path) {
        out.clear();
        return false;
    }
    // Tidying never lengthens a path. Built aside: `path` may be out's own text.
    const size_t length = std::strlen(path);
    StringT tidy(length, '\0');
    tidy.resize(TidyInto(&tidy[0], length, path, length));
    out.swap(tidy);
    return true;
}

size_t CQoFpCommon::TidyFileName(char* out, const char* path, size_t length)
{
    return TidyInto(out, length, path, length);
}

void CQoFpCommon::LowerFileName(StringT& path)
{
    if (!path.empty())
        LowerAsciiRun(&path[0], path.size());
}

uint32_t CQoFpCommon::StringToId(const char* text)
{
    return HashText(text, text ? strnlen(text, kHashBytes) : 0, false);
}

uint32_t CQoFpCommon::FileNameToId(const char* path)
{
    if (!path)
        return 0;
    // Only the first 256 tidied bytes reach the hash.
    char tidy[kHashBytes];
    return HashText(tidy, TidyInto(tidy, kHashBytes, path, std::strlen(path)), true);
}

uint32_t CQoFpCommon::TidyNameToId(const char* tidy, size_t length)
{
    return HashText(tidy, length, true);
}

bool CQoFpCommon::GetFileName(StringT& out, const char* path)
{
    out.clear();
    if (!path)
        return false;
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    const char* start = slash ? slash + 1 : path;
    // A '.' in a folder name is not the file's extension.
    if (!dot || dot < start)
        return false;
    out.assign(start, static_cast<size_t>(dot - start));
    return true;
}

bool CQoFpCommon::FileIsExist(const char* path, unsigned* size)
{
    struct stat info;
    if (!path || stat(path, &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    if (size)
        *size = static_cast<unsigned>(info.st_size);
    return true;
}
