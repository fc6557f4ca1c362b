#pragma once
// Chunked transfer decoding, resumed across the reads of one attempt: every
// received byte is looked at a bounded number of times however the body is
// split, and each answer equals that of decoding all the bytes from the start.

#include <cstddef>
#include <cstdint>
#include <vector>

// Where the decoder stopped. A default state starts from the body's first
// byte; keep one per attempt and per receive buffer.
struct HttpChunkState {
    bool bStarted = false;
    size_t nBodyStart = 0;
    // Receive buffer size and decoded bytes at the last call: a buffer that
    // shrank or output that changed behind the decoder's back restarts it.
    size_t nSeen = 0;
    size_t nOut = 0;
    // Start of the chunk-size line being waited on, and where the search for
    // its CR LF resumes.
    size_t nLine = 0;
    size_t nScan = 0;
    // That line's CR LF has been found; its offset and chunk size.
    bool bLineFound = false;
    size_t nLineEnd = 0;
    int64_t nSize = 0;
    // The latest line found: only it can be the last chunk of the bytes at hand.
    bool bLastFound = false;
    size_t nLastLineEnd = 0;
    bool bLastZero = false;
};

// Decodes raw[bodyStart..] into `out`, appending only what arrived since the
// last call with the same state. True when the body is complete: a chunk-size
// line of value 0 whose CR LF is followed by exactly one more CR LF and
// nothing else. A size-0 line followed by anything else is an empty chunk;
// the two bytes after each chunk's data are skipped unchecked; a negative size
// never completes; trailers are not supported (never complete).
bool HttpChunkDecode(
    const std::vector<char>& raw, size_t bodyStart, std::vector<char>& out, HttpChunkState& state);

// Drops from raw the bytes of chunks already decoded (when at least `minDrop`
// of them are there), keeping the body's start and the last four bytes before
// the line being read, and moves the state with them: later calls answer as
// they would have on the whole buffer. For a body received into memory, so
// that the receive buffer holds what is still to be decoded, not the body.
void HttpChunkCompact(std::vector<char>& raw, HttpChunkState& state, size_t minDrop);
