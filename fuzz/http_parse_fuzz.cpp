// Any bytes as a response arriving in reads of sizes the input chooses: the
// header collector, the body collector and the chunked decoder never read
// outside what arrived, and the resumed decoder answers exactly as decoding
// every read from the start does, also when decoded chunks are dropped from
// the receive buffer after every read.
#include "FuzzRuntime.h"
#include "QoHttpRequest.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QoFuzzStartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets the read size, so one input covers one split.
    const size_t step = data[0] % 16 + 1;
    ++data;
    --size;
    IQoHttp::Request request;
    CQoHttpRequest::RecvState state;
    std::vector<char> raw;
    int nHeaderLen = 0;
    IQoHttp::Request compacted;
    CQoHttpRequest::RecvState compactedState;
    std::vector<char> kept;
    for (size_t at = 0; at < size;) {
        const size_t take = size - at < step ? size - at : step;
        raw.insert(raw.end(), data + at, data + at + take);
        kept.insert(kept.end(), data + at, data + at + take);
        at += take;
        if (request.objResponse.Header.empty()) {
            CQoHttpRequest::ResponseHeaderCollecter(raw, request, nHeaderLen, state);
            if (request.objResponse.Header.empty())
                continue;
        }
        const bool closed = at == size;
        const bool resumed = CQoHttpRequest::ResponseBufferCollecter(raw, closed, request, nHeaderLen, state);
        IQoHttp::Request fresh;
        fresh.objResponse.Header = request.objResponse.Header;
        if (CQoHttpRequest::ResponseBufferCollecter(raw, closed, fresh, nHeaderLen) != resumed
            || fresh.objResponse.Buffer != request.objResponse.Buffer)
            abort();
        compacted.objResponse.Header = request.objResponse.Header;
        if (CQoHttpRequest::ResponseBufferCollecter(kept, closed, compacted, nHeaderLen, compactedState)
                != resumed
            || compacted.objResponse.Buffer != request.objResponse.Buffer)
            abort();
        HttpChunkCompact(kept, compactedState.chunk, 0);
        if (resumed)
            break;
    }
    // The chunked decoder alone, on the whole input after a fixed header length.
    std::vector<char> whole(data, data + size);
    std::vector<char> out;
    CQoHttpRequest::BodyChunkDecode(whole, 0, out);
    return 0;
}
