#include "QuickLZBlock.h"

#include "QoBytes.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr size_t kTableSize = 4096;
// One slot past the table that no match names: the decoder stores there
// instead of branching when a position must not enter the table.
constexpr size_t kSinkSlot = kTableSize;
constexpr size_t kShortHeaderMax = 215; // longest input that gets a 3-byte header
constexpr size_t kMinBody = 9;
constexpr size_t kGroupItems = 31;
constexpr size_t kTailReserve = 11; // matches start no later than n - 11
constexpr size_t kMaxMatch = 255;
constexpr uint32_t kSentinel = 0x80000000u;
constexpr unsigned char kFlagsBase = 0x44; // level 1, streaming buffer 0
constexpr unsigned char kFlagCompressed = 0x01;
constexpr unsigned char kFlagLongHeader = 0x02;

// Slots hold position + 1 so that 0 means empty.
using Table = std::unique_ptr<uint32_t[]>;

Table NewTable()
{
    return Table(new (std::nothrow) uint32_t[kTableSize + 1]());
}

uint32_t HashOf(uint32_t v)
{
    return (v ^ (v >> 12)) & 0xFFF;
}

uint32_t Hash(const unsigned char* p)
{
    // The three bytes that start a match, little-endian.
    return HashOf(QoGetLe16(p) | static_cast<uint32_t>(p[2]) << 16);
}

size_t HeaderSize(size_t n)
{
    return n <= kShortHeaderMax ? 3 : 9;
}

void WriteHeader(unsigned char* out, size_t n, size_t total, bool compressed)
{
    unsigned char flags = kFlagsBase | (compressed ? kFlagCompressed : 0);
    if (HeaderSize(n) == 3) {
        out[0] = flags;
        out[1] = static_cast<unsigned char>(total);
        out[2] = static_cast<unsigned char>(n);
        return;
    }
    out[0] = flags | kFlagLongHeader;
    QoPutLe32(out + 1, static_cast<uint32_t>(total));
    QoPutLe32(out + 5, static_cast<uint32_t>(n));
}

size_t WriteStored(const unsigned char* in, size_t n, unsigned char* out)
{
    const size_t header = HeaderSize(n);
    std::memcpy(out + header, in, n);
    WriteHeader(out, n, header + n, false);
    return header + n;
}

// Length of the match of x[p..] against x[o..], at least 3 bytes already equal.
size_t MatchLength(const unsigned char* x, size_t n, size_t o, size_t p)
{
    if (x[o + 3] != x[p + 3])
        return 3;
    size_t len = 4;
    if (x[o + 4] == x[p + 4]) {
        len = 5;
        if (x[o + 5] == x[p + 5])
            len = 6;
    }
    if (len < 6)
        return len;
    const size_t lim = n - 4 - p < kMaxMatch ? n - 4 - p : kMaxMatch;
    while (len < lim && x[o + len] == x[p + len])
        ++len;
    return len;
}

bool IsMatchCandidate(const unsigned char* x, size_t o, size_t p, size_t lits)
{
    if (std::memcmp(x + o, x + p, 3) != 0)
        return false;
    if (p - o >= 3)
        return true;
    if (p - o != 1 || lits < 3 || p <= 3)
        return false;
    // A run of one byte: the decoder copies it from distance 3.
    for (size_t i = p - 3; i < p + 3; ++i) {
        if (x[i] != x[i + 1])
            return false;
    }
    return true;
}

// Copies out[from..from+len) to out[at..), at > from, with the result of a
// forward byte-by-byte copy even where the two overlap. May also write up to
// 7 bytes after the copy, but never at or past limit.
void CopyMatch(unsigned char* out, size_t from, size_t at, size_t len, size_t limit)
{
    const size_t dist = at - from;
    if (dist >= 8 && limit - at >= len + 8) {
        // Each 8-byte piece reads only bytes before it, so the pieces give
        // the byte-by-byte result even when the match overlaps itself.
        for (size_t i = 0; i < len; i += 8)
            std::memcpy(out + at + i, out + from + i, 8);
        return;
    }
    if (dist >= len) {
        std::memcpy(out + at, out + from, len);
        return;
    }
    // The copy repeats the dist bytes before it; every copied piece doubles
    // the repeated stretch a single memcpy may take from.
    size_t done = 0;
    while (done < len) {
        const size_t piece = dist + done < len - done ? dist + done : len - done;
        std::memcpy(out + at + done, out + from, piece);
        done += piece;
    }
}

// Builds the compressed body in out[header..); writes control words as groups fill.
class BodyWriter {
public:
    explicit BodyWriter(unsigned char* body)
        : body_(body)
    {
    }

    size_t Length() const { return len_; }
    bool GroupFull() const { return items_ == kGroupItems; }

    void Literal(unsigned char b)
    {
        OpenGroup();
        body_[len_++] = b;
        ++items_;
    }

    void Match(uint32_t h, size_t len)
    {
        OpenGroup();
        flags_ |= 1u << items_;
        const uint32_t slot = h << 4;
        if (len < 18) {
            QoPutLe16(body_ + len_, static_cast<uint16_t>(slot | (len - 2)));
            len_ += 2;
        } else {
            QoPutLe16(body_ + len_, static_cast<uint16_t>(slot));
            len_ += 2;
            body_[len_++] = static_cast<unsigned char>(len);
        }
        ++items_;
    }

    void CloseGroup()
    {
        if (!open_)
            return;
        QoPutLe32(body_ + ctrl_, flags_ | kSentinel);
        open_ = false;
    }

private:
    void OpenGroup()
    {
        if (open_ && items_ < kGroupItems)
            return;
        CloseGroup();
        ctrl_ = len_;
        len_ += 4;
        flags_ = 0;
        items_ = 0;
        open_ = true;
    }

    unsigned char* body_;
    size_t len_ = 0;
    size_t ctrl_ = 0;
    uint32_t flags_ = 0;
    size_t items_ = 0;
    bool open_ = false;
};

} // namespace

size_t QlzCompressBlock(const unsigned char* in, size_t n, unsigned char* out, bool width32)
{
    if (n == 0 || n > kQlzMaxInput)
        return 0;
    Table table = NewTable();
    if (!table)
        return 0;
    const size_t header = HeaderSize(n);
    BodyWriter body(out + header);
    size_t p = 0;
    size_t lits = 0;
    if (n >= kTailReserve) {
        const size_t last = n - kTailReserve;
        while (p <= last) {
            if (body.GroupFull() && p > n / 2 && body.Length() > p - p / 32) {
                return WriteStored(in, n, out);
            }
            const uint32_t h = Hash(in + p);
            const uint32_t o = table[h];
            // 64-bit builds of the original keep position 0 as "empty".
            if (width32 || p != 0)
                table[h] = static_cast<uint32_t>(p + 1);
            if (o != 0 && IsMatchCandidate(in, o - 1, p, lits)) {
                const size_t len = MatchLength(in, n, o - 1, p);
                body.Match(h, len);
                p += len;
                lits = 0;
            } else {
                body.Literal(in[p]);
                ++p;
                ++lits;
            }
        }
    }
    for (; p < n; ++p)
        body.Literal(in[p]);
    body.CloseGroup();
    size_t bodyLen = body.Length();
    if (bodyLen < kMinBody) {
        std::memset(out + header + bodyLen, 0, kMinBody - bodyLen);
        bodyLen = kMinBody;
    }
    WriteHeader(out, n, header + bodyLen, true);
    return header + bodyLen;
}

bool QlzReadHeader(const unsigned char* block, size_t avail, size_t* blockLen, size_t* decodedLen)
{
    if (avail < 3 || (block[0] & ~(kFlagCompressed | kFlagLongHeader)) != kFlagsBase)
        return false;
    size_t header = 3;
    size_t total = block[1];
    size_t n = block[2];
    if (block[0] & kFlagLongHeader) {
        if (avail < 9)
            return false;
        header = 9;
        total = QoGetLe32(block + 1);
        n = QoGetLe32(block + 5);
    }
    if (total < header || total > avail)
        return false;
    *blockLen = total;
    *decodedLen = n;
    return true;
}

size_t QlzDecompressBlock(const unsigned char* block, size_t avail, unsigned char* out, size_t outCap)
{
    size_t total = 0;
    size_t n = 0;
    if (!QlzReadHeader(block, avail, &total, &n) || n == 0 || n > outCap)
        return 0;
    const size_t header = (block[0] & kFlagLongHeader) ? 9 : 3;
    const unsigned char* src = block + header;
    const unsigned char* const end = block + total;
    if (!(block[0] & kFlagCompressed)) {
        if (static_cast<size_t>(end - src) < n)
            return 0;
        std::memcpy(out, src, n);
        return n;
    }
    Table table = NewTable();
    if (!table)
        return 0;
    size_t d = 0;
    size_t unhashed = 0; // first position not yet considered for the table
    uint32_t ctrl = 1;
    while (d < n) {
        if (ctrl == 1) {
            if (end - src < 4)
                return 0;
            ctrl = QoGetLe32(src);
            src += 4;
        }
        if (!(ctrl & 1)) {
            // The flags' trailing zeros are the literals up to the next match;
            // a damaged word without its sentinel makes the rest literals.
            const size_t run = ctrl != 0 ? static_cast<size_t>(__builtin_ctz(ctrl)) : n - d;
            const size_t count = run < n - d ? run : n - d;
            if (static_cast<size_t>(end - src) < count)
                return 0;
            if (ctrl != 0)
                ctrl >>= count;
            const size_t first = d;
            const unsigned char* const literals = src;
            const size_t stop = d + count;
            for (; d + 4 <= stop; d += 4, src += 4)
                std::memcpy(out + d, src, 4);
            for (; d < stop; ++d)
                out[d] = *src++;
            for (; unhashed < first && unhashed + 3 <= d; ++unhashed)
                table[Hash(out + unhashed)] = static_cast<uint32_t>(unhashed + 1);
            // The same bytes from the input: loads from what was just stored
            // would wait for the stores.
            for (; unhashed + 3 <= d; ++unhashed)
                table[Hash(literals + (unhashed - first))] = static_cast<uint32_t>(unhashed + 1);
            continue;
        }
        ctrl >>= 1;
        if (end - src < 2)
            return 0;
        const uint32_t w = QoGetLe16(src);
        src += 2;
        size_t len = (w & 0xF) + 2;
        if ((w & 0xF) == 0) {
            if (src == end)
                return 0;
            len = *src++;
        }
        const uint32_t slot = table[w >> 4];
        if (slot == 0 || slot - 1 >= d || len > n - d)
            return 0;
        const size_t from = slot - 1;
        const size_t at = d;
        CopyMatch(out, from, at, len, n);
        d += len;
        if (at >= 2 && len >= 3 && at - from >= 3 && unhashed + 2 >= at) {
            // At most the two positions before the match and its start enter
            // the table. Their bytes past the match start are read from its
            // source: loads that span the copy's fresh stores would stall.
            const uint32_t head = out[at - 2] | static_cast<uint32_t>(out[at - 1]) << 8;
            const uint32_t src3 = QoGetLe16(out + from) | static_cast<uint32_t>(out[from + 2]) << 16;
            const uint32_t mask24 = 0xFFFFFF;
            table[unhashed + 2 == at ? HashOf((head | src3 << 16) & mask24) : kSinkSlot]
                = static_cast<uint32_t>(at - 1);
            table[unhashed < at ? HashOf((head >> 8 | src3 << 8) & mask24) : kSinkSlot]
                = static_cast<uint32_t>(at);
            table[HashOf(src3)] = static_cast<uint32_t>(at + 1);
            unhashed = at + len;
            continue;
        }
        for (; unhashed <= at && unhashed + 3 <= d; ++unhashed)
            table[Hash(out + unhashed)] = static_cast<uint32_t>(unhashed + 1);
        if (unhashed < at + len)
            unhashed = at + len;
    }
    return n;
}
