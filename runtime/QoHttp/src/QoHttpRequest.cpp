/*
 * Builds a request's header bytes and judges, from the bytes received so far, where the response
 * header ends and whether the body is complete. The header collector must succeed first: it fills
 * the header map and nHeaderLen, from which the body collector finds the first body byte and picks
 * the rule that ends the body. A RecvState carries the scan position and chunk progress between
 * calls, so it belongs to one growing buffer; the overloads without one start over on each call.
 */
#include "QoHttpRequest.h"

#include "QoCheck.h"
#include "QoHttpText.h"

#include <climits>
#include <cstring>

namespace {

const char kHeaderEnd[] = "\r\n\r\n";

// The body's first byte, or false when nHeaderLen does not lie in raw.
bool BodyStart(const std::vector<char>& raw, int nHeaderLen, size_t& start)
{
    // Taking 4 from the size, once it is known to hold 4, avoids overflowing nHeaderLen by adding
    // to it. With 100 bytes received the largest accepted offset is 96, giving start 100: an empty
    // body.
    if (nHeaderLen < 0 || raw.size() < 4 || raw.size() - 4 < static_cast<size_t>(nHeaderLen))
        return false;
    start = static_cast<size_t>(nHeaderLen) + 4;
    return true;
}

void StoreCookie(IQoHttp::Response& response, const StringT& rawValue)
{
    StringT value = HttpTrim(rawValue);
    size_t semicolon = value.find(';');
    if (semicolon == StringT::npos)
        return;
    std::vector<StringT> pair = HttpSplit(HttpTrim(value.substr(0, semicolon)), "=", 0);
    // A later cookie of the same name replaces the earlier one, unlike headers, where emplace
    // keeps the first.
    if (pair.size() == 2)
        response.Cookie[pair[0]] = pair[1];
}

} // namespace

bool CQoHttpRequest::BuildHttpHeader(StringT& strOut, const IQoHttp::Request& request)
{
    StringT length;
    length.Format("%u", static_cast<unsigned>(request.Buffer.size()));
    strOut = request.strMethod + " " + request.strAction + (request.bHttpNewVer ? " HTTP/1.1" : " HTTP/1.0");
    strOut += "\r\nHost: " + request.strHost + "\r\nContent-Length: " + length + "\r\n";
    for (const auto& header : request.Header)
        strOut += header.first + ": " + header.second + "\r\n";
    if (!request.Cookie.empty()) {
        strOut += "Cookie: ";
        // Every pair ends in "; ", the last included: a=1 and b=2 give "Cookie: a=1; b=2; ".
        for (const auto& cookie : request.Cookie)
            strOut += cookie.first + "=" + cookie.second + "; ";
        strOut += "\r\n";
    }
    strOut += "\r\n";
    return true;
}

bool CQoHttpRequest::ParseHttpHeader(IQoHttp::Request& request, const StringT& strHeader)
{
    QO_IF_NOT_RETURN(!strHeader.empty(), false);
    std::vector<StringT> lines = HttpSplit(strHeader, "\r\n", 0);
    if (lines.empty())
        return false;
    // The limit of 3 keeps a reason with blanks whole: "HTTP/1.1 404 Not Found" ends in the part
    // "Not Found".
    std::vector<StringT> status = HttpSplit(lines[0], " ", 3);
    if (status.size() != 3)
        return false;
    IQoHttp::Response& response = request.objResponse;
    int64_t code = HttpReadDecimal(status[1].data(), status[1].data() + status[1].size());
    response.nStatusCode = HttpClamp32(code);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<StringT> field = HttpSplit(lines[i], ":", 2);
        if (field.size() != 2)
            break;
        if (field[0] == "Set-Cookie") {
            StoreCookie(response, field[1]);
            continue;
        }
        StringT value = HttpTrim(field[1]);
        // Lower-casing lets ResponseBufferCollecter look up its keys and compare with "chunked"
        // and "close" exactly.
        response.Header.emplace(field[0].toLower(), value.toLower());
    }
    return true;
}

bool CQoHttpRequest::ResponseHeaderCollecter(
    const std::vector<char>& raw, IQoHttp::Request& request, int& nHeaderLen)
{
    RecvState state;
    return ResponseHeaderCollecter(raw, request, nHeaderLen, state);
}

bool CQoHttpRequest::ResponseHeaderCollecter(
    const std::vector<char>& raw, IQoHttp::Request& request, int& nHeaderLen, RecvState& state)
{
    // nHeaderLen is left untouched here, so the caller must still hold the value an earlier call
    // gave it.
    if (!request.objResponse.Header.empty())
        return true;
    // A block that held no header line is parsed once: parsing it again would
    // store the same status and cookies.
    if (state.bHeaderFound) {
        nHeaderLen = state.nHeaderLen;
        return true;
    }
    const size_t size = raw.size();
    size_t at = state.nHeaderScan;
    while (at + 4 <= size && std::memcmp(raw.data() + at, kHeaderEnd, 4) != 0)
        ++at;
    if (at + 4 > size) {
        // The last three bytes may begin the CR LF CR LF the next read ends.
        state.nHeaderScan = size > 3 ? size - 3 : 0;
        return false;
    }
    if (at > static_cast<size_t>(INT_MAX))
        return false;
    state.bHeaderFound = true;
    state.nHeaderLen = static_cast<int>(at);
    nHeaderLen = state.nHeaderLen;
    ParseHttpHeader(request, StringT(raw.data(), at));
    return true;
}

bool CQoHttpRequest::ResponseBufferCollecter(
    const std::vector<char>& raw, bool bClosed, IQoHttp::Request& request, int& nHeaderLen)
{
    RecvState state;
    return ResponseBufferCollecter(raw, bClosed, request, nHeaderLen, state);
}

bool CQoHttpRequest::ResponseBufferCollecter(
    const std::vector<char>& raw, bool bClosed, IQoHttp::Request& request, int& nHeaderLen, RecvState& state)
{
    size_t body;
    if (!BodyStart(raw, nHeaderLen, body))
        return false;
    IQoHttp::Response& response = request.objResponse;
    StringT value;
    // Transfer-Encoding outranks Content-Length. A chunked body is judged by its chunks alone,
    // even on a closed connection; another encoding, or a length that does not match, falls
    // through to the close rule below.
    if (GetHeaderValue(response.Header, "transfer-encoding", value)) {
        if (value == "chunked")
            return BodyChunkDecode(raw, nHeaderLen, response.Buffer, state.chunk);
    } else if (GetHeaderValue(response.Header, "content-length", value)) {
        int64_t length = HttpReadDecimal(value.data(), value.data() + value.size());
        // The sign is tested before the cast, which would turn -1 into a huge size. With the body
        // at 100 and a length of 20, only a buffer of exactly 120 bytes is complete.
        if (length >= 0 && static_cast<uint64_t>(length) == raw.size() - body) {
            response.Buffer.assign(raw.begin() + static_cast<std::ptrdiff_t>(body), raw.end());
            return true;
        }
    }
    if (!GetHeaderValue(response.Header, "connection", value) || value != "close" || !bClosed)
        return false;
    response.Buffer.assign(raw.begin() + static_cast<std::ptrdiff_t>(body), raw.end());
    return true;
}

bool CQoHttpRequest::BodyChunkDecode(const std::vector<char>& raw, int nHeaderLen, std::vector<char>& out)
{
    HttpChunkState state;
    return BodyChunkDecode(raw, nHeaderLen, out, state);
}

bool CQoHttpRequest::BodyChunkDecode(
    const std::vector<char>& raw, int nHeaderLen, std::vector<char>& out, HttpChunkState& state)
{
    size_t body;
    if (!BodyStart(raw, nHeaderLen, body)) {
        // The state can stay as it is: if it had counted decoded bytes, the emptied output no
        // longer matches nOut and HttpChunkDecode restarts.
        out.clear();
        return false;
    }
    return HttpChunkDecode(raw, body, out, state);
}

bool CQoHttpRequest::GetHeaderValue(const IQoHttp::StringMap& header, const StringT& key, StringT& value)
{
    auto found = header.find(key);
    if (found == header.end())
        return false;
    value = found->second;
    return true;
}
