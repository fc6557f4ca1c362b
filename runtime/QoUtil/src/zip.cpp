// Whole-string zlib and QuickLZ codecs. Deflate moves data through a fixed
// 4 KiB window, so its memory use beyond the result does not grow with the
// input.

#include "QoBytes.h"
#include "QoCheck.h"
#include "QoZip.h"
#include "QuickLZBlock.h"

#include <algorithm>
#include <cstddef>
#include <vector>
#include <zlib.h>

namespace {

constexpr std::size_t kWindow = 4096;
constexpr std::size_t kQuickLZChunk = 0x40000;
// A level-1 match of at most 255 bytes takes 3 body bytes, so no block
// decodes to more than about 85 times its length; a header claiming far more
// is damaged, and is refused before its claim is allocated.
constexpr std::size_t kQuickLZMaxRatio = 256;

// The block length a header claims, read without trusting it.
std::size_t ClaimedBlockLength(const unsigned char* block)
{
    if (!(block[0] & 2))
        return block[1];
    return QoGetLe32(block + 1);
}

} // namespace

namespace Qo {
namespace Zlib {

StringT Deflate(const StringT& data)
{
    StringT out;
    if (data.empty())
        return out;
    z_stream strm {};
    if (deflateInit(&strm, Z_DEFAULT_COMPRESSION) != Z_OK)
        return out;
    unsigned char window[kWindow];
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t pos = 0;
    int ret = Z_OK;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const std::size_t piece = std::min(kWindow, data.size() - pos);
        flush = pos + piece == data.size() ? Z_FINISH : Z_NO_FLUSH;
        strm.next_in = const_cast<unsigned char*>(in + pos);
        strm.avail_in = static_cast<uInt>(piece);
        do {
            strm.next_out = window;
            strm.avail_out = kWindow;
            ret = deflate(&strm, flush);
            QO_ASSERT(ret != Z_STREAM_ERROR);
            out.append(reinterpret_cast<const char*>(window), kWindow - strm.avail_out);
        } while (strm.avail_out == 0);
        QO_ASSERT(strm.avail_in == 0);
        pos += piece;
    }
    QO_ASSERT(ret == Z_STREAM_END);
    deflateEnd(&strm);
    return out;
}

StringT Inflate(const StringT& data)
{
    StringT out;
    if (data.empty())
        return out;
    z_stream strm {};
    if (inflateInit(&strm) != Z_OK)
        return out;
    // zlib decodes at full speed only into a large output buffer, so it writes
    // straight into the result, which doubles whenever it fills.
    constexpr std::size_t kMaxPiece = 0x40000000; // fits uInt, and doubles without wrapping
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t pos = 0;
    std::size_t produced = 0;
    std::size_t capacity = data.size() < kMaxPiece / 4 ? data.size() * 4 : kMaxPiece;
    capacity = std::max(capacity, kWindow);
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        if (strm.avail_in == 0) {
            if (pos == data.size())
                break;
            const std::size_t piece = std::min(kMaxPiece, data.size() - pos);
            strm.next_in = const_cast<unsigned char*>(in + pos);
            strm.avail_in = static_cast<uInt>(piece);
            pos += piece;
        }
        if (produced == out.size()) {
            const std::size_t grow = std::min(std::max(produced, capacity), kMaxPiece);
            if (grow > out.max_size() - produced)
                break;
            out.resize(produced + grow);
        }
        const std::size_t room = std::min(out.size() - produced, kMaxPiece);
        strm.next_out = reinterpret_cast<unsigned char*>(&out[produced]);
        strm.avail_out = static_cast<uInt>(room);
        ret = inflate(&strm, Z_NO_FLUSH);
        QO_ASSERT(ret != Z_STREAM_ERROR);
        produced += room - strm.avail_out;
        if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR)
            break;
        // No progress with input and room left: the stream is cut short.
        if (ret == Z_BUF_ERROR && strm.avail_in == 0 && pos == data.size())
            break;
    }
    inflateEnd(&strm);
    out.resize(produced);
    // A first guess far above poorly packed data would outlive the call in
    // the caller's string; keep no more room than appending would have.
    if (out.capacity() / 2 > produced)
        out.shrink_to_fit();
    return out;
}

} // namespace Zlib

namespace QuickLZ {

StringT Deflate(const StringT& data)
{
    StringT out;
    if (data.empty())
        return out;
    std::vector<unsigned char> scratch(kQuickLZChunk + kQlzBlockOverhead);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data.data());
    for (std::size_t pos = 0; pos < data.size(); pos += kQuickLZChunk) {
        const std::size_t chunk = std::min(kQuickLZChunk, data.size() - pos);
        const std::size_t length = QlzCompressBlock(in + pos, chunk, scratch.data());
        // A missing block would shift every later one: give nothing rather
        // than a sequence that decodes to something else.
        if (length == 0)
            return StringT();
        out.append(reinterpret_cast<const char*>(scratch.data()), length);
    }
    return out;
}

StringT Inflate(const StringT& str)
{
    StringT out;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(str.data());
    std::size_t pos = 0;
    while (pos + 9 < str.size()) {
        const unsigned char* block = in + pos;
        const std::size_t avail = str.size() - pos;
        const std::size_t claimed = ClaimedBlockLength(block);
        // Past the end either way, without wrapping where size_t is 32 bits.
        pos = claimed <= avail ? pos + claimed : str.size() + 1;
        QO_ASSERT(pos <= str.size());
        std::size_t blockLength = 0;
        std::size_t decodedLength = 0;
        // A 32-bit build cannot hold every claim a header makes: adding one
        // to what is decoded could wrap to a shorter string than the block
        // then writes.
        const std::size_t start = out.size();
        if (pos > str.size() || !QlzReadHeader(block, avail, &blockLength, &decodedLength)
            || decodedLength / kQuickLZMaxRatio > blockLength || decodedLength > out.max_size() - start)
            break;
        out.resize(start + decodedLength);
        if (QlzDecompressBlock(
                block, blockLength, reinterpret_cast<unsigned char*>(&out[start]), decodedLength)
            != decodedLength) {
            out.resize(start);
            break;
        }
    }
    return out;
}

} // namespace QuickLZ
} // namespace Qo
