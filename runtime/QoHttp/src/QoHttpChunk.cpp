#include "QoHttpChunk.h"

#include "QoHttpText.h"

bool HttpChunkDecode(
    const std::vector<char>& raw, size_t bodyStart, std::vector<char>& out, HttpChunkState& state)
{
    const size_t size = raw.size();
    if (!state.bStarted || state.nBodyStart != bodyStart || size < state.nSeen || out.size() != state.nOut) {
        state = HttpChunkState();
        state.bStarted = true;
        state.nBodyStart = bodyStart;
        state.nLine = bodyStart;
        state.nScan = bodyStart;
        out.clear();
    }
    state.nSeen = size;
    const char* data = raw.data();
    for (;;) {
        if (!state.bLineFound) {
            size_t at = state.nScan;
            while (at + 1 < size && !(data[at] == '\r' && data[at + 1] == '\n'))
                ++at;
            if (at + 1 >= size) {
                // A CR in the last byte may pair with the next read's LF.
                if (size > state.nScan)
                    state.nScan = size - 1;
                break;
            }
            state.bLineFound = true;
            state.nLineEnd = at;
            state.nSize = HttpReadHex(data + state.nLine, data + at);
            state.bLastFound = true;
            state.nLastLineEnd = at;
            state.bLastZero = state.nSize == 0;
        }
        // No more than the chunk's size following its line: its data is not
        // all here yet (a negative size never is).
        const size_t chunkData = state.nLineEnd + 2;
        const size_t following = size - chunkData;
        if (state.nSize < 0 || following <= static_cast<uint64_t>(state.nSize))
            break;
        const size_t chunkSize = static_cast<size_t>(state.nSize);
        out.insert(out.end(), data + chunkData, data + chunkData + chunkSize);
        state.nOut += chunkSize;
        state.nLine = chunkData + chunkSize + 2;
        state.nScan = state.nLine;
        state.bLineFound = false;
    }
    // Decoding from the start would stop at the one size-0 line whose CR LF
    // sits four bytes before the end; any earlier line is too far back and a
    // later one cannot have been found yet.
    return state.bLastFound && state.bLastZero && size == state.nLastLineEnd + 4 && data[size - 2] == '\r'
        && data[size - 1] == '\n';
}

void HttpChunkCompact(std::vector<char>& raw, HttpChunkState& state, size_t minDrop)
{
    if (!state.bStarted || state.nSeen != raw.size() || state.nLine < state.nBodyStart + 4)
        return;
    // The size-0 line of an empty chunk ends four bytes before the line after
    // it, and completion is judged from that line's end: keep those bytes.
    const size_t cut = state.nLine - 4;
    const size_t drop = cut - state.nBodyStart;
    if (drop == 0 || drop < minDrop)
        return;
    raw.erase(raw.begin() + static_cast<std::ptrdiff_t>(state.nBodyStart),
        raw.begin() + static_cast<std::ptrdiff_t>(cut));
    state.nSeen -= drop;
    state.nLine -= drop;
    state.nScan -= drop;
    if (state.bLineFound)
        state.nLineEnd -= drop;
    // A line that ended before the cut is too far back ever to end the body;
    // the next line found takes its place.
    if (state.bLastFound && state.nLastLineEnd < cut)
        state.bLastFound = false;
    else if (state.bLastFound)
        state.nLastLineEnd -= drop;
}
