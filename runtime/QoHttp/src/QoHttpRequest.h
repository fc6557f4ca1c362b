#pragma once
// One HTTP transaction's wire rules: the request bytes, and the parsers that
// find the header block, read it and decide when the body is complete. The
// parsers are static and touch only the request they are given, so any thread
// may call them on a request it owns.

#include "IQoHttp.h"
#include "QoHttpChunk.h"

#include <cstddef>
#include <vector>

class CQoHttpRequest {
public:
    // What the parsers keep between the reads of one attempt so that no byte
    // is scanned again on every read. A fresh state per attempt.
    struct RecvState {
        // Where the search for the end of the header block resumes.
        size_t nHeaderScan = 0;
        bool bHeaderFound = false;
        int nHeaderLen = 0;
        HttpChunkState chunk;
    };

    // Replaces `strOut` with the request line and headers, each line ending in
    // CR LF: the request line, Host (no port), Content-Length (always), the
    // extra headers in name order, the Cookie line when there are cookies, and
    // the empty line. The body is sent separately. Always true.
    static bool BuildHttpHeader(StringT& strOut, const IQoHttp::Request& request);

    // Parses a header block (without its final CR LF CR LF) into the request's
    // response: status code, lower-cased header names and values (first
    // occurrence wins), and cookies from "Set-Cookie" lines. A header line
    // without a value after its colon ends the block. False (nothing stored)
    // for an empty text, with a check line, or a status line without the three
    // parts version, code and reason. A status code past the 32-bit range is
    // clamped to it.
    static bool ParseHttpHeader(IQoHttp::Request& request, const StringT& strHeader);

    // Finds the header block in the received bytes and parses it; nHeaderLen
    // becomes the offset of its CR LF CR LF. True at once when the response
    // header map is already filled; false while no CR LF CR LF has arrived.
    // This form searches from the start every time.
    static bool ResponseHeaderCollecter(
        const std::vector<char>& raw, IQoHttp::Request& request, int& nHeaderLen);
    // The same, resuming where the last call with `state` stopped.
    static bool ResponseHeaderCollecter(
        const std::vector<char>& raw, IQoHttp::Request& request, int& nHeaderLen, RecvState& state);

    // Whether the body after the header block at nHeaderLen is complete, and
    // if so the response Buffer holds it: chunked bodies by their last chunk,
    // others by an exact Content-Length, otherwise only a closed connection
    // with "connection: close". False when nHeaderLen does not lie in `raw`.
    // This form decodes a chunked body from its start.
    static bool ResponseBufferCollecter(
        const std::vector<char>& raw, bool bClosed, IQoHttp::Request& request, int& nHeaderLen);
    // The same, decoding a chunked body on from where `state` stopped.
    static bool ResponseBufferCollecter(const std::vector<char>& raw, bool bClosed, IQoHttp::Request& request,
        int& nHeaderLen, RecvState& state);

    // Decodes the chunked body that starts 4 bytes after nHeaderLen into
    // `out` (cleared first); true when it is complete (HttpChunkDecode).
    static bool BodyChunkDecode(const std::vector<char>& raw, int nHeaderLen, std::vector<char>& out);
    // The same, resumed from `state`; `out` holds what earlier calls decoded.
    static bool BodyChunkDecode(
        const std::vector<char>& raw, int nHeaderLen, std::vector<char>& out, HttpChunkState& state);

    // Exact lookup of `key` in a (lower-cased) response header map; `value`
    // is set only when found.
    static bool GetHeaderValue(const IQoHttp::StringMap& header, const StringT& key, StringT& value);
};
