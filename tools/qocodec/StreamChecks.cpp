/*
 * Tells whether encoded input is complete without keeping any decoded data. The zlib check really
 * inflates the stream into a scratch buffer that is overwritten on every pass, while the QuickLZ
 * check only walks from block header to block header and adds up the lengths. Neither call depends
 * on the other or shares state with it.
 */
#include "StreamChecks.h"

#include "QuickLZBlock.h"

#include <climits>
#include <zlib.h>

namespace qocodec {

bool ZlibStreamComplete(const std::string& data, size_t& trailing)
{
    // Set first, so the caller has a defined count even when inflateInit fails.
    trailing = 0;
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    const unsigned char* next = reinterpret_cast<const unsigned char*>(data.data());
    size_t left = data.size();
    unsigned char scratch[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        if (stream.avail_in == 0 && left > 0) {
            // avail_in is a uInt, so input beyond UINT_MAX bytes is fed in several pieces.
            const size_t take = left < UINT_MAX ? left : UINT_MAX;
            stream.next_in = const_cast<unsigned char*>(next);
            stream.avail_in = static_cast<uInt>(take);
            next += take;
            left -= take;
        }
        stream.next_out = scratch;
        stream.avail_out = sizeof(scratch);
        // Z_BUF_ERROR (no progress possible) means the stream was cut short.
        status = inflate(&stream, Z_NO_FLUSH);
    }
    // Adds what inflate was given but did not use to what it was never given. A 100-byte stream
    // followed by 5 other bytes leaves 5.
    trailing = stream.avail_in + left;
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

bool QuickLzBlocksCover(const std::string& data, uint64_t& decoded)
{
    decoded = 0;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data.data());
    size_t pos = 0;
    // Empty data has no blocks and passes with a sum of 0.
    while (pos < data.size()) {
        size_t blockLength = 0;
        size_t decodedLength = 0;
        if (!QlzReadHeader(in + pos, data.size() - pos, &blockLength, &decodedLength))
            return false;
        pos += blockLength;
        decoded += decodedLength;
    }
    return true;
}

} // namespace qocodec
