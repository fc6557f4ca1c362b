#include "KFDBFileImpl.h"

#include "IQoMemery.h"
#include "QoBytes.h"
#include "QoCheck.h"
#include "QoFileAccess.h"

#include <climits>
#include <cstring>

namespace {

constexpr unsigned kHeaderSize = 32;
constexpr unsigned kDescriptorSize = 5;
constexpr uint32_t kFormatConstant = 0x01332C02;
constexpr char kSignature[] = "COPYRIGHT@SQL1"; // with its NUL: the first 15 bytes

// The column type CompareData uses; set just before each key search.
KFDB_FIELD_TYPE s_eCompareType = T_CHAR;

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
    const unsigned recordBytes = recordCount * m_uRecordSize;
    const unsigned blockBytes = recordBytes + stringsLen;
    unsigned char* block = static_cast<unsigned char*>(QO_ALLOC_BYTES(blockBytes + 1));
    Destory();
    if (!block)
        return KFDB_ERR_MEMORY;
    // The copies fill the whole block; only the guard byte is left to zero.
    block[blockBytes] = 0;
    const char* records = data + (length - blockBytes);
    std::memcpy(block, records, recordBytes);
    std::memcpy(block + recordBytes, records + recordBytes, stringsLen);

    m_lpData = block;
    m_lpRecords = block;
    m_lpStrings = reinterpret_cast<const char*>(block + recordBytes);
    m_uStringsLen = stringsLen;
    m_uStringsEnd = TerminatedEnd(m_lpStrings, stringsLen);
    m_uRecordsNum = recordCount;
    for (unsigned column = 0; column < m_vecFields.size(); ++column) {
        if (m_vecFields[column].eType != T_LPCSTR)
            continue;
        const unsigned offset = GetFieldOffset(column);
        for (unsigned i = 0; i < recordCount; ++i) {
            if (!StringAt(ReadU32(m_lpRecords + static_cast<size_t>(i) * m_uRecordSize + offset))) {
                Destory();
                return KFDB_ERR_STRING_BLOCK;
            }
        }
    }
    return KFDB_OK;
}

int KFDBFileImpl::OpenFromFile(const char* lpszFileName)
{
    QO_IF_NOT(lpszFileName)
    {
        return KFDB_ERR_INTERNAL;
    }
    Destory();
    m_strPath = lpszFileName;
    const StringT bytes = QoFReadAll(m_strPath.c_str());
    if (bytes.empty()) {
        Destory();
        return KFDB_ERR_NO_FILE;
    }
    // No table file is that long; the header's 32-bit counts could not describe it.
    if (bytes.size() > UINT_MAX)
        return KFDB_ERR_FORMAT;
    return OpenFromMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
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

const void* KFDBFileImpl::GetDataRecord(const void* key) const
{
    if (!key || m_vecFields.empty() || m_uRecordsNum == 0)
        return nullptr;
    s_eCompareType = m_vecFields[0].eType;
    unsigned low = 0;
    unsigned high = m_uRecordsNum;
    while (low < high) {
        const unsigned middle = low + (high - low) / 2;
        const unsigned char* record = m_lpRecords + static_cast<size_t>(middle) * m_uRecordSize;
        // Records are wide, so large tables miss the cache on most steps: fetch
        // both possible next probes while this one is compared.
        __builtin_prefetch(m_lpRecords + static_cast<size_t>(low + (middle - low) / 2) * m_uRecordSize);
        __builtin_prefetch(
            m_lpRecords + static_cast<size_t>(middle + 1 + (high - middle - 1) / 2) * m_uRecordSize);
        const int order = CompareData(key, record);
        if (order == 0)
            return record;
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return nullptr;
}

int KFDBFileImpl::CompareData(const void* key, const unsigned char* record) const
{
    switch (s_eCompareType) {
    case T_UINT: {
        const uint32_t a = ReadU32(key);
        const uint32_t b = ReadU32(record);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case T_INT: {
        const int32_t a = static_cast<int32_t>(ReadU32(key));
        const int32_t b = static_cast<int32_t>(ReadU32(record));
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case T_LPCSTR:
        // Every text cell was checked at load, so StringAt never fails here.
        return std::strcmp(static_cast<const char*>(key), StringAt(ReadU32(record)));
    default:
        QO_ASSERT(0);
        return 0;
    }
}
