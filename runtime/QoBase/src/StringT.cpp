#include "StringT.h"

#include <cstdio>

StringT& StringT::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    return *this;
}

StringT& StringT::FormatV(const char* format, va_list args)
{
    if (!format) {
        clear();
        return *this;
    }
    char small[256];
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (needed < 0) {
        clear();
    } else if (static_cast<size_t>(needed) < sizeof(small)) {
        assign(small, static_cast<size_t>(needed));
    } else {
        // Formatted aside: the values may point into this very string.
        std::string text(static_cast<size_t>(needed), '\0');
        std::vsnprintf(&text[0], text.size() + 1, format, args);
        assign(std::move(text));
    }
    return *this;
}

StringT& StringT::ReplaceStr(const StringT& from, const StringT& to)
{
    if (from.empty())
        return *this;
    std::string out;
    size_type start = 0;
    for (size_type hit = find(from); hit != npos; hit = find(from, start)) {
        out.append(*this, start, hit - start);
        out += to;
        start = hit + from.size();
    }
    if (start == 0)
        return *this;
    out.append(*this, start, npos);
    assign(std::move(out));
    return *this;
}

StringT& StringT::toLower()
{
    for (char& c : *this) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return *this;
}
