/*
 * Cuts header text into tokens and reads numbers from character ranges that need no terminating
 * NUL. Both public readers go through ReadNumber, which takes the base and stops at the range's
 * end or the first character that is not a digit. No state is kept between calls.
 */
#include "QoHttpText.h"

#include <algorithm>
#include <cstring>

namespace {

bool InSet(char c, const char* set)
{
    // strchr also finds the set's own terminator, so a NUL in the text would otherwise count as a
    // separator.
    return c != '\0' && std::strchr(set, c) != nullptr;
}

// The C locale's white space, as atoi and strtol skip it.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // Letters are refused here for base 10: 'a' is 10, which is not below 10 but is below 16.
    return value < base ? value : -1;
}

int64_t ReadNumber(const char* p, const char* end, int base)
{
    while (p < end && IsSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // strtol takes the prefix only when a hex digit follows it; otherwise the
    // "0" alone is the number.
    if (base == 16 && end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')
        && DigitValue(p[2], 16) >= 0)
        p += 2;
    int64_t value = 0;
    for (; p < end; ++p) {
        int digit = DigitValue(*p, base);
        if (digit < 0)
            break;
        // Testing before multiplying keeps the product from overflowing, and a capped value stays
        // capped. Hex "1a;" gives 1, then 1 * 16 + 10 = 26.
        value = value > (kHttpNumberCap - digit) / base ? kHttpNumberCap : value * base + digit;
    }
    return negative ? -value : value;
}

} // namespace

std::vector<StringT> HttpSplit(const StringT& text, const char* set, size_t limit)
{
    std::vector<StringT> tokens;
    size_t pos = 0;
    const size_t size = text.size();
    while (pos < size) {
        while (pos < size && InSet(text[pos], set))
            ++pos;
        if (pos == size)
            break;
        // Separators before the last token are already skipped, so "a:" with limit 2 yields one
        // token, not an empty second.
        if (limit >= 2 && tokens.size() == limit - 1) {
            tokens.emplace_back(text.substr(pos));
            break;
        }
        size_t start = pos;
        while (pos < size && !InSet(text[pos], set))
            ++pos;
        tokens.emplace_back(text.substr(start, pos - start));
    }
    return tokens;
}

StringT HttpTrim(const StringT& text)
{
    static const char kSpace[] = " \t\r";
    size_t first = text.find_first_not_of(kSpace);
    if (first == StringT::npos)
        return StringT();
    size_t last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

int64_t HttpReadDecimal(const char* begin, const char* end)
{
    return ReadNumber(begin, end, 10);
}

int64_t HttpReadHex(const char* begin, const char* end)
{
    return ReadNumber(begin, end, 16);
}

int32_t HttpClamp32(int64_t value)
{
    // Limiting before narrowing matters: 4294967297 cast directly would become 1, not INT32_MAX.
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, INT32_MIN), INT32_MAX));
}
