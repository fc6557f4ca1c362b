#pragma once
// The framework's string: 8-bit bytes (usually UTF-8, sometimes GBK) with a few
// helpers. Every interface that takes or returns text uses it.

#include <cstdarg>
#include <string>

class StringT : public std::string {
public:
    // The shared empty string, returned where a reference to "nothing" is needed.
    static const StringT Null;

    StringT() = default;
    // A null C text gives the empty string.
    StringT(const char* text)
        : std::string(text ? text : "")
    {
    }
    StringT(const char* data, size_type count)
        : std::string(data ? data : "", data ? count : 0)
    {
    }
    StringT(size_type count, char c)
        : std::string(count, c)
    {
    }
    StringT(const std::string& other)
        : std::string(other)
    {
    }
    StringT(std::string&& other)
        : std::string(std::move(other))
    {
    }

    // Replaces the content with the printf-style formatted text (no length limit).
    StringT& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    StringT& FormatV(const char* format, va_list args);

    // Replaces every occurrence of `from` by `to`, scanning left to right; the
    // replacement text is never scanned again. An empty `from` changes nothing.
    StringT& ReplaceStr(const StringT& from, const StringT& to);

    // Lowers every byte in place (C locale: only A-Z change).
    StringT& toLower();
};

inline const StringT StringT::Null {};
