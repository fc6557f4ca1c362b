#pragma once
// The chunked decoder written down literally from its rules: it decodes every
// byte from the start on each call. The runtime's resumable decoder must give
// the same answer and bytes for every prefix.

#include <cstdlib>
#include <string>
#include <vector>

inline bool ReferenceChunkDecode(const std::vector<char>& raw, int nHeaderLen, std::vector<char>& out)
{
    out.clear();
    size_t p = static_cast<size_t>(nHeaderLen) + 4;
    for (;;) {
        size_t crlf = std::string::npos;
        for (size_t i = p; i + 1 < raw.size(); ++i) {
            if (raw[i] == '\r' && raw[i + 1] == '\n') {
                crlf = i;
                break;
            }
        }
        if (crlf == std::string::npos)
            return false;
        const std::string line(raw.data() + p, crlf - p);
        const long size = std::strtol(line.c_str(), nullptr, 16);
        if (size == 0 && raw.size() - crlf == 4 && raw[crlf + 2] == '\r' && raw[crlf + 3] == '\n')
            return true;
        const size_t data = crlf + 2;
        // A negative size, read as a count, is larger than anything that can follow.
        if (raw.size() - data <= static_cast<size_t>(size))
            return false;
        out.insert(out.end(), raw.begin() + data, raw.begin() + data + size);
        p = data + size + 2;
    }
}
