#include "xmlDepth.h"

#include <cstring>
#include <rapidxml/rapidxml.hpp>

namespace {

// rapidxml's own character classes, so both sides agree on every byte.
using Tables = rapidxml::internal::lookup_tables<0>;

bool IsSpace(char c)
{
    return Tables::lookup_whitespace[static_cast<unsigned char>(c)] != 0;
}

bool IsNameChar(char c)
{
    return Tables::lookup_node_name[static_cast<unsigned char>(c)] != 0;
}

bool IsAttributeNameChar(char c)
{
    return Tables::lookup_attribute_name[static_cast<unsigned char>(c)] != 0;
}

const char* SkipSpace(const char* p)
{
    while (IsSpace(*p))
        ++p;
    return p;
}

// Just past the next `end`; null when the text ends first.
const char* SkipPast(const char* p, const char* end)
{
    const char* hit = std::strstr(p, end);
    return hit ? hit + std::strlen(end) : nullptr;
}

// A document type from just after "<!DOCTYPE ": to its '>', over nested
// bracketed sections.
const char* SkipDoctype(const char* p)
{
    while (*p != '>') {
        if (*p == '\0')
            return nullptr;
        if (*p != '[') {
            ++p;
            continue;
        }
        ++p;
        for (int depth = 1; depth > 0; ++p) {
            if (*p == '\0')
                return nullptr;
            if (*p == '[')
                ++depth;
            else if (*p == ']')
                --depth;
        }
    }
    return p + 1;
}

// A node that is no element, from its '?' or '!': just past it, or null.
const char* SkipOther(const char* p)
{
    if (*p == '?')
        return SkipPast(p + 1, "?>");
    if (p[1] == '-' && p[2] == '-')
        return SkipPast(p + 3, "-->");
    if (std::strncmp(p + 1, "[CDATA[", 7) == 0)
        return SkipPast(p + 8, "]]>");
    if (std::strncmp(p + 1, "DOCTYPE", 7) == 0 && IsSpace(p[8]))
        return SkipDoctype(p + 9);
    const char* end = std::strchr(p + 1, '>');
    return end ? end + 1 : nullptr;
}

// An element's start tag from its name: just past it, with `bOpen` set when
// content follows (not "/>"); null where rapidxml fails.
const char* SkipStartTag(const char* p, bool& bOpen)
{
    const char* name = p;
    while (IsNameChar(*p))
        ++p;
    if (p == name)
        return nullptr;
    p = SkipSpace(p);
    while (IsAttributeNameChar(*p)) {
        while (IsAttributeNameChar(*p))
            ++p;
        p = SkipSpace(p);
        if (*p != '=')
            return nullptr;
        p = SkipSpace(p + 1);
        const char quote = *p;
        if (quote != '\'' && quote != '"')
            return nullptr;
        ++p;
        while (*p != '\0' && *p != quote)
            ++p;
        if (*p != quote)
            return nullptr;
        p = SkipSpace(p + 1);
    }
    bOpen = *p == '>';
    if (bOpen)
        return p + 1;
    if (p[0] == '/' && p[1] == '>')
        return p + 2;
    return nullptr;
}

// An end tag from just after "</": just past it, or null.
const char* SkipEndTag(const char* p)
{
    while (IsNameChar(*p))
        ++p;
    p = SkipSpace(p);
    return *p == '>' ? p + 1 : nullptr;
}

} // namespace

bool XmlNestingWithin(const char* text, int nLimit)
{
    const char* p = text;
    if (static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB
        && static_cast<unsigned char>(p[2]) == 0xBF)
        p += 3;
    int depth = 0;
    while (p) {
        if (depth == 0) {
            // Between top-level nodes only whitespace is allowed.
            p = SkipSpace(p);
            if (*p != '<')
                return true;
        } else {
            p = std::strchr(p, '<');
            if (!p)
                return true;
        }
        if (p[1] == '/') {
            if (depth == 0)
                return true;
            --depth;
            p = SkipEndTag(p + 2);
        } else if (p[1] == '?' || p[1] == '!') {
            p = SkipOther(p + 1);
        } else {
            bool bOpen = false;
            p = SkipStartTag(p + 1, bOpen);
            if (p && bOpen && ++depth > nLimit)
                return false;
        }
    }
    return true;
}
