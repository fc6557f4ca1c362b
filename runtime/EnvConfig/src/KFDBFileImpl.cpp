#include "KFDBFileImpl.h"

#include "IQoMemery.h"
#include "QoBytes.h"
#include "QoCheck.h"
#include "QoFileAccess.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

constexpr unsigned kHeaderSize = 32;
constexpr unsigned kDescriptorSize = 5;
constexpr uint32_t kFormatConstant = 0x01332C02;
constexpr char kSignature[] = "COPYRIGHT@SQL1"; // with its NUL: the first 15 bytes

// Records of a file read whole start at this alignment inside its block.
constexpr size_t kRecordsAlign = 64;
// Bytes of a file read at a time: a piece is checked while it is in the cache.
constexpr unsigned kReadPiece = 512 * 1024;

// Header words, cells and keys come as char or void pointers.
uint32_t ReadU32(const void* at)
{
    return QoGetLe32(static_cast<const unsigned char*>(at));
}

// One past the last NUL of a string block (0 when it has none): exactly the
// strings that start before it end inside the block.
uint32_t TerminatedEnd(const char* block, uint32_t length)
{
    while (length > 0 && block[length - 1] != '\0')
        --length;
    return length;
}

uint64_t RecordWidth(const std::vector<KFDB_FIELD>& fields)
{
    uint64_t width = 0;
    for (const KFDB_FIELD& field : fields)
        width += KFDBFileImpl::GetFieldSizeByType(static_cast<unsigned char>(field.eType));
    return width;
}

} // namespace

const char* KFDBErrorText(int code)
{
    switch (code) {
    case KFDB_ERR_INTERNAL:
        return "Internal error!";
    case KFDB_ERR_FILE_INFO:
        return "Can't not find file info!";
    case KFDB_ERR_FIELD_INFO:
        return "Can't not find field info!";
    case KFDB_ERR_MEMORY:
        return "Memery error!";
    case KFDB_ERR_NO_FILE:
        return "Can't not find file!";
    case KFDB_ERR_FORMAT:
        return "File format error!";
    case KFDB_ERR_FIELDS:
        return "Validate fields error!";
    case KFDB_ERR_STRING_BLOCK:
        return "String block error!";
    default:
        return "Unknown error!";
    }
}

KFDBFileImpl::KFDBFileImpl(
    unsigned id, int indexField, const std::vector<KFDB_FIELD>& fields, const StringT& structName)
    : m_uID(id)
    , m_strStruct(structName)
    , m_vecFields(fields)
    , m_nIndexField(indexField)
{
    const uint64_t width = RecordWidth(fields);
    // A schema wider than any file could be is refused by CheckFormat's length test.
    m_uRecordSize = width > UINT_MAX ? UINT_MAX : static_cast<unsigned>(width);
    unsigned offset = 0;
    for (const KFDB_FIELD& field : fields) {
        if (field.eType == T_LPCSTR)
            m_vecTextCells.push_back(offset);
        offset += GetFieldSizeByType(static_cast<unsigned char>(field.eType));
    }
}

KFDBFileImpl::~KFDBFileImpl()
{
    Destory();
}

unsigned KFDBFileImpl::GetID() const
{
    return m_uID;
}

unsigned KFDBFileImpl::GetFieldsNum() const
{
    return static_cast<unsigned>(m_vecFields.size());
}

unsigned KFDBFileImpl::GetRecordsNum() const
{
    return m_uRecordsNum;
}

void KFDBFileImpl::GetFileStruct(StringT& out) const
{
    out = m_strStruct;
}

unsigned KFDBFileImpl::GetFieldSizeByType(unsigned char type)
{
    switch (type) {
    case T_CHAR:
    case T_UCHAR:
        return 1;
    case T_SHORT:
    case T_USHORT:
        return 2;
    case T_INT:
    case T_UINT:
    case T_FLOAT:
    case T_LPCSTR:
        return 4;
    case T_DOUBLE:
    case T_INT64:
    case T_UINT64:
        return 8;
    default:
        QO_ASSERT(0);
        return 0;
    }
}

unsigned KFDBFileImpl::GetFieldOffset(unsigned column) const
{
    if (column >= m_vecFields.size())
        return 0;
    unsigned offset = 0;
    for (unsigned i = 0; i < column; ++i)
        offset += GetFieldSizeByType(static_cast<unsigned char>(m_vecFields[i].eType));
    return offset;
}

int KFDBFileImpl::CheckFormat(const char* data, unsigned length, const std::vector<KFDB_FIELD>& fields)
{
    if (!data)
        return KFDB_ERR_INTERNAL;
    if (length <= kHeaderSize || ReadU32(data + 16) != kFormatConstant)
        return KFDB_ERR_FORMAT;
    if (std::memcmp(data, kSignature, sizeof(kSignature)) != 0)
        return KFDB_ERR_FORMAT;
    const uint32_t fieldCount = ReadU32(data + 20);
    if (fieldCount != fields.size())
        return KFDB_ERR_FIELDS;
    // The descriptors must lie inside the file before they are read.
    const uint64_t recordsAt = kHeaderSize + static_cast<uint64_t>(kDescriptorSize) * fieldCount;
    if (length < recordsAt)
        return KFDB_ERR_FORMAT;
    const char* descriptors = data + kHeaderSize;
    for (uint32_t i = 0; i < fieldCount; ++i) {
        const unsigned char type = static_cast<unsigned char>(descriptors[i * kDescriptorSize]);
        if (static_cast<int32_t>(type) != fields[i].eType)
            return KFDB_ERR_FIELDS;
    }
    // length == recordsAt + R * S + L, tested without overflow: R and S are
    // below 2^32, so their product fits in 64 bits.
    const uint64_t recordCount = ReadU32(data + 24);
    const uint64_t stringsLen = ReadU32(data + 28);
    const uint64_t available = length - recordsAt;
    const uint64_t width = RecordWidth(fields);
    if (width > UINT_MAX || stringsLen > available || recordCount * width != available - stringsLen)
        return KFDB_ERR_FORMAT;
    const char* strings = data + (length - stringsLen);
    const uint32_t stringsEnd = TerminatedEnd(strings, static_cast<uint32_t>(stringsLen));
    for (uint32_t i = 0; i < fieldCount; ++i) {
        const uint32_t nameAt = ReadU32(descriptors + i * kDescriptorSize + 1);
        if (nameAt >= stringsEnd)
            return KFDB_ERR_STRING_BLOCK;
        if (fields[i].strName != strings + nameAt)
            return KFDB_ERR_FIELDS;
    }
    return KFDB_OK;
}

int KFDBFileImpl::OpenFromMemory(const char* data, unsigned length)
{
    const int format = CheckFormat(data, length, m_vecFields);
    if (format != KFDB_OK) {
        Destory();
        return format;
    }
    const unsigned recordCount = ReadU32(data + 24);
    const unsigned stringsLen = ReadU32(data + 28);
    // CheckFormat proved records + strings fit inside `length`, so the sum and
    // the guard byte fit in 32 bits. The block is never empty: a file longer
    // than its header holds column names or records.
    const unsigned blockBytes = recordCount * m_uRecordSize + stringsLen;
    unsigned char* block = static_cast<unsigned char*>(QO_ALLOC_BYTES(blockBytes + 1));
    Destory();
    if (!block)
        return KFDB_ERR_MEMORY;
    // The copy fills the whole block; only the guard byte is left to zero.
    block[blockBytes] = 0;
    std::memcpy(block, data + (length - blockBytes), blockBytes);
    return Adopt(block, block, recordCount, stringsLen);
}

int KFDBFileImpl::OpenFromFile(const char* lpszFileName)
{
    QO_IF_NOT(lpszFileName)
    {
        return KFDB_ERR_INTERNAL;
    }
    Destory();
    m_strPath = lpszFileName;
    void* handle = nullptr;
    if (QoFOpen(m_strPath.c_str(), handle) != QOR_OK)
        return KFDB_ERR_NO_FILE;
    const long length = QoFGetLen(handle);
    // The file is read once, straight into the block the table keeps, and
    // checked where it lies: no staging copy, no zero-filled buffer. The
    // records start at a cache line so that no key straddles two.
    const uint64_t blockBytes = static_cast<uint64_t>(length > 0 ? length : 0) + kRecordsAlign + 1;
    unsigned char* block
        = length > 0 && static_cast<unsigned long>(length) <= UINT_MAX && blockBytes <= SIZE_MAX
        ? static_cast<unsigned char*>(QO_ALLOC_BYTES(static_cast<size_t>(blockBytes)))
        : nullptr;
    if (!block) {
        QoFClose(handle);
        return length > 0 ? KFDB_ERR_MEMORY : KFDB_ERR_NO_FILE;
    }
    const size_t recordsAt = kHeaderSize + static_cast<size_t>(kDescriptorSize) * m_vecFields.size();
    const size_t pad
        = (kRecordsAlign - (reinterpret_cast<uintptr_t>(block) + recordsAt) % kRecordsAlign) % kRecordsAlign;
    char* data = reinterpret_cast<char*>(block + pad);
    // Read a piece at a time, so that each piece's records (text cells, key
    // order) are checked while they are still in the cache.
    const unsigned total = static_cast<unsigned>(length);
    unsigned have = 0;
    Scanned scan;
    bool failed = false;
    while (have < total) {
        const unsigned wanted = total - have < kReadPiece ? total - have : kReadPiece;
        const int got = QoFRead(data + have, 1, wanted, handle);
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        have += static_cast<unsigned>(got);
        if (have >= kHeaderSize && have > recordsAt && m_uRecordSize > 0) {
            const uint64_t whole = (have - recordsAt) / m_uRecordSize;
            const uint32_t recordCount = ReadU32(data + 24);
            // Text cells are held to the string block's length from the header.
            scan.bound = ReadU32(data + 28);
            Scan(reinterpret_cast<unsigned char*>(data + recordsAt),
                static_cast<unsigned>(whole < recordCount ? whole : recordCount), scan);
        }
        if (static_cast<unsigned>(got) < wanted)
            break;
    }
    QoFClose(handle);
    if (failed || have == 0) {
        QoFreeBytes(block);
        return KFDB_ERR_NO_FILE;
    }
    const int format = CheckFormat(data, have, m_vecFields);
    if (format != KFDB_OK) {
        QoFreeBytes(block);
        return format;
    }
    const unsigned recordCount = ReadU32(data + 24);
    const unsigned stringsLen = ReadU32(data + 28);
    data[have] = 0;
    Take(block, reinterpret_cast<unsigned char*>(data + recordsAt), recordCount, stringsLen);
    scan.bound = stringsLen;
    Scan(m_lpRecords, recordCount, scan);
    return Settle(scan);
}

void KFDBFileImpl::Take(
    unsigned char* block, unsigned char* records, unsigned recordCount, unsigned stringsLen)
{
    m_lpData = block;
    m_lpRecords = records;
    m_lpStrings = reinterpret_cast<const char*>(records + recordCount * m_uRecordSize);
    m_uStringsLen = stringsLen;
    m_uStringsEnd = TerminatedEnd(m_lpStrings, stringsLen);
    m_uRecordsNum = recordCount;
}

int KFDBFileImpl::Adopt(
    unsigned char* block, unsigned char* records, unsigned recordCount, unsigned stringsLen)
{
    Take(block, records, recordCount, stringsLen);
    Scanned scan;
    scan.bound = stringsLen;
    Scan(m_lpRecords, recordCount, scan);
    return Settle(scan);
}

void KFDBFileImpl::Scan(const unsigned char* records, unsigned upTo, Scanned& scan) const
{
    if (upTo <= scan.upTo)
        return;
    const KFDB_FIELD_TYPE key = m_vecFields.empty() ? T_CHAR : m_vecFields[0].eType;
    if (scan.ascending && key == T_UINT)
        ScanRecords<uint32_t>(records, upTo, scan);
    else if (scan.ascending && key == T_INT)
        ScanRecords<int32_t>(records, upTo, scan);
    else
        ScanRecords<void>(records, upTo, scan);
    scan.ascending = scan.ascending && (key == T_UINT || key == T_INT);
    scan.upTo = upTo;
}

int KFDBFileImpl::Settle(const Scanned& scan)
{
    bool inside = scan.inside;
    // The cells were held to the whole string block. One whose last string
    // lacks its NUL holds them to where its last terminated string ends,
    // which takes a pass of its own.
    if (inside && scan.bound > m_uStringsEnd && !m_vecTextCells.empty() && m_uRecordsNum > 0) {
        Scanned exact;
        exact.bound = m_uStringsEnd;
        ScanRecords<void>(m_lpRecords, m_uRecordsNum, exact);
        inside = exact.inside;
    }
    if (!inside) {
        Destory();
        return KFDB_ERR_STRING_BLOCK;
    }
    m_bKeysAscend = scan.ascending;
    return KFDB_OK;
}

template <typename Key>
void KFDBFileImpl::ScanRecords(const unsigned char* records, unsigned upTo, Scanned& scan) const
{
    // One pass over the records without a branch per record. offset - bound
    // is negative for every text cell below the bound, and previous - key
    // for every key above the one before it: ANDed together, each stays
    // negative exactly while all of them are.
    constexpr bool kKeys = !std::is_void<Key>::value;
    using Number = typename std::conditional<kKeys, Key, uint32_t>::type;
    const size_t width = m_uRecordSize;
    const unsigned from = scan.upTo;
    const bool hasText = !m_vecTextCells.empty();
    const unsigned text = hasText ? m_vecTextCells[0] : 0;
    if (!kKeys && !hasText)
        return;
    const unsigned char* at = records + from * width;
    const int64_t bound = scan.bound;
    int64_t inside = -1;
    int64_t order = -1;
    int64_t previous = 0;
    // Before the first record, a key just below its own.
    if constexpr (kKeys)
        previous = int64_t { static_cast<Number>(ReadU32(from > 0 ? at - width : at)) } - (from > 0 ? 0 : 1);
    const auto take = [&](const unsigned char* record) {
        if (hasText)
            inside &= int64_t { ReadU32(record + text) } - bound;
        if constexpr (kKeys) {
            const int64_t number = static_cast<Number>(ReadU32(record));
            order &= previous - number;
            previous = number;
        }
    };
    unsigned i = from;
    for (; upTo - i >= 4; i += 4, at += 4 * width) {
        take(at);
        take(at + width);
        take(at + 2 * width);
        take(at + 3 * width);
    }
    for (; i < upTo; ++i, at += width)
        take(at);
    // Further text columns, each a pass of its own over the piece.
    for (size_t c = 1; c < m_vecTextCells.size(); ++c) {
        const unsigned char* cell = records + from * width + m_vecTextCells[c];
        for (unsigned j = from; j < upTo; ++j, cell += width)
            inside &= int64_t { ReadU32(cell) } - bound;
    }
    scan.inside = scan.inside && inside < 0;
    scan.ascending = scan.ascending && order < 0;
}

int KFDBFileImpl::Reload()
{
    Destory();
    const StringT path = m_strPath;
    return OpenFromFile(path.c_str());
}

void KFDBFileImpl::Destory()
{
    QoFreeBytes(m_lpData);
    m_lpData = nullptr;
    m_lpRecords = nullptr;
    m_lpStrings = nullptr;
    m_uRecordsNum = 0;
    m_uStringsLen = 0;
    m_uStringsEnd = 0;
    m_bKeysAscend = false;
}

const void* KFDBFileImpl::GetRecordByIdx(unsigned i) const
{
    if (i >= m_uRecordsNum)
        return nullptr;
    return m_lpRecords + static_cast<size_t>(i) * m_uRecordSize;
}

const char* KFDBFileImpl::StringAt(uint32_t offset) const
{
    return offset < m_uStringsEnd ? m_lpStrings + offset : nullptr;
}

const char* KFDBFileImpl::GetCellText(const void* cell) const
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(cell);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(m_lpRecords);
    const size_t recordBytes = static_cast<size_t>(m_uRecordsNum) * m_uRecordSize;
    if (!cell || !m_lpRecords || at < begin || recordBytes < 4 || at - begin > recordBytes - 4)
        return nullptr;
    return StringAt(ReadU32(cell));
}

const void* KFDBFileImpl::GetRecord(unsigned key) const
{
    QO_IF_NOT_TEXT(m_nIndexField >= 0 && !m_vecFields.empty()
            && (T_INT == m_vecFields[0].eType || T_UINT == m_vecFields[0].eType),
        "m_nIndexField >= 0 && (T_INT == m_vecFields[0].eType || T_UINT == m_vecFields[0].eType )")
    {
        return nullptr;
    }
    unsigned char bytes[4];
    QoPutLe32(bytes, key);
    return GetDataRecord(bytes);
}

const void* KFDBFileImpl::GetRecord(const StringT& key) const
{
    if (key.empty())
        return nullptr;
    QO_IF_NOT_TEXT(m_nIndexField >= 0 && !m_vecFields.empty() && T_LPCSTR == m_vecFields[0].eType,
        "m_nIndexField >= 0 && (T_LPCSTR == m_vecFields[0].eType)")
    {
        return nullptr;
    }
    return GetDataRecord(key.c_str());
}

template <typename Order> const void* KFDBFileImpl::Bisect(Order order) const
{
    // The probes of the plain bisection, in its order, and the first that
    // matches wins, as tables with repeated or unsorted keys have always
    // answered. Without its early exit the walk is a fixed number of steps
    // (the depth of its probe tree), each a conditional move rather than a
    // branch on the keys; a finished walk marks itself with an empty range.
    const unsigned char* const records = m_lpRecords;
    const size_t width = m_uRecordSize;
    const unsigned char* found = nullptr;
    unsigned low = 0;
    unsigned length = m_uRecordsNum;
    for (int steps = 32 - __builtin_clz(m_uRecordsNum); steps > 0; --steps) {
        const unsigned half = length / 2;
        const unsigned middle = low + half;
        const unsigned rightLength = length - half - 1;
        // Large tables miss the cache on most steps: fetch both possible next
        // probes while this one is compared.
        __builtin_prefetch(records + (low + half / 2) * width);
        __builtin_prefetch(records + (middle + 1 + rightLength / 2) * width);
        const bool live = length != 0;
        const unsigned char* record = records + (live ? middle : 0) * width;
        const int sign = order(record);
        found = !found && live && sign == 0 ? record : found;
        const bool right = live && sign > 0;
        low = right ? middle + 1 : low;
        length = live ? (right ? rightLength : half) : 0;
    }
    return found;
}

template <typename Order> const void* KFDBFileImpl::Search(Order order) const
{
    // Keys strictly ascending: one record can match, and this finds it
    // as the bisection would. The range halves by a fixed rule, so only the
    // start of the range waits for each compare.
    const size_t width = m_uRecordSize;
    const unsigned char* base = m_lpRecords;
    for (unsigned length = m_uRecordsNum; length > 1;) {
        const unsigned half = length / 2;
        __builtin_prefetch(base + (half / 2) * width);
        __builtin_prefetch(base + (half + half / 2) * width);
        base = order(base + half * width) >= 0 ? base + half * width : base;
        length -= half;
    }
    return order(base) == 0 ? base : nullptr;
}

const void* KFDBFileImpl::GetDataRecord(const void* key) const
{
    if (!key || m_vecFields.empty() || m_uRecordsNum == 0)
        return nullptr;
    switch (m_vecFields[0].eType) {
    case T_UINT: {
        const uint32_t wanted = ReadU32(key);
        const auto order = [wanted](const unsigned char* record) {
            const uint32_t have = ReadU32(record);
            return (wanted > have) - (wanted < have);
        };
        return m_bKeysAscend ? Search(order) : Bisect(order);
    }
    case T_INT: {
        const int32_t wanted = static_cast<int32_t>(ReadU32(key));
        const auto order = [wanted](const unsigned char* record) {
            const int32_t have = static_cast<int32_t>(ReadU32(record));
            return (wanted > have) - (wanted < have);
        };
        return m_bKeysAscend ? Search(order) : Bisect(order);
    }
    case T_LPCSTR: {
        const char* wanted = static_cast<const char*>(key);
        const char* strings = m_lpStrings;
        // Every text cell was checked at load, so its offset lies inside the block.
        return Bisect([wanted, strings](const unsigned char* record) {
            return std::strcmp(wanted, strings + ReadU32(record));
        });
    }
    default:
        // No order for this column: the first probe, the middle record, matches.
        QO_ASSERT(0);
        return m_lpRecords + static_cast<size_t>(m_uRecordsNum / 2) * m_uRecordSize;
    }
}
