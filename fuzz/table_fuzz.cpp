// Any bytes as a table file of a fixed schema (id: T_UINT key, name: T_LPCSTR,
// weight: T_DOUBLE): the check and the load never read outside the bytes, and
// a table that opened answers every lookup with its own records and strings.
#include "FuzzRuntime.h"
#include "KFDBFileImpl.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<KFDB_FIELD> Schema()
{
    std::vector<KFDB_FIELD> fields(3);
    fields[0].eType = T_UINT;
    fields[0].strName = "id";
    fields[1].eType = T_LPCSTR;
    fields[1].strName = "name";
    fields[2].eType = T_DOUBLE;
    fields[2].strName = "weight";
    return fields;
}

uint32_t ReadU32(const void* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QoFuzzStartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<KFDB_FIELD> fields = Schema();
    // An exact-size copy, so any read past the end is caught.
    std::vector<char> bytes(data, data + size);
    const unsigned length = static_cast<unsigned>(bytes.size());
    const int format = KFDBFileImpl::CheckFormat(bytes.data(), length, fields);

    KFDBFileImpl file(0, 0, fields, "FDB_FUZZ");
    const int opened = file.OpenFromMemory(bytes.data(), length);
    if (format != KFDB_OK && opened != format)
        __builtin_trap();
    if (opened != KFDB_OK) {
        if (file.GetRecordsNum() != 0 || file.GetRecordByIdx(0) || file.GetRecord(0u))
            __builtin_trap();
        return 0;
    }
    const unsigned count = file.GetRecordsNum();
    const unsigned nameAt = file.GetFieldOffset(1);
    for (unsigned i = 0; i < count; ++i) {
        const char* record = static_cast<const char*>(file.GetRecordByIdx(i));
        const char* name = file.GetCellText(record + nameAt);
        if (!record || !name)
            __builtin_trap();
        volatile size_t seen = std::strlen(name);
        (void)seen;
        const void* found = file.GetRecord(ReadU32(record));
        if (found && ReadU32(found) != ReadU32(record))
            __builtin_trap();
    }
    if (file.GetRecordByIdx(count) || file.GetRecord(StringT("id")))
        __builtin_trap();
    return 0;
}
