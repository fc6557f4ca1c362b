/*
 * Maps column type codes to names and cell widths, and reads and writes 32-bit little-endian
 * values at any byte position.
 */
#include "TableFormat.h"

#include "QoBytes.h"

namespace qotable {

namespace {

struct TypeInfo {
    const char* name;
    unsigned width;
};

// The position in this array is the type code, from 0 for T_CHAR to 10 for T_LPCSTR, so entries
// must not be reordered. T_LPCSTR has width 4 because its cell holds a string offset, not
// characters.
constexpr TypeInfo kTypes[] = {
    { "T_CHAR", 1 },
    { "T_UCHAR", 1 },
    { "T_SHORT", 2 },
    { "T_USHORT", 2 },
    { "T_INT", 4 },
    { "T_UINT", 4 },
    { "T_FLOAT", 4 },
    { "T_DOUBLE", 8 },
    { "T_INT64", 8 },
    { "T_UINT64", 8 },
    { "T_LPCSTR", 4 },
};
constexpr int kTypeCount = static_cast<int>(sizeof(kTypes) / sizeof(kTypes[0]));

} // namespace

// The range test matters because DecodeTable passes type bytes straight from a file.
unsigned CellWidth(int type)
{
    return (type >= 0 && type < kTypeCount) ? kTypes[type].width : 0;
}

const char* TypeName(int type)
{
    return (type >= 0 && type < kTypeCount) ? kTypes[type].name : nullptr;
}

bool TypeFromName(const std::string& name, KFDB_FIELD_TYPE& type)
{
    for (int i = 0; i < kTypeCount; ++i) {
        if (name == kTypes[i].name) {
            type = static_cast<KFDB_FIELD_TYPE>(i);
            return true;
        }
    }
    return false;
}

void PutU32(std::string& out, uint32_t value)
{
    unsigned char bytes[4];
    QoPutLe32(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

// Overwrites four existing bytes and does not grow `out`, so offset + 4 must not exceed its size.
void PutU32At(std::string& out, size_t offset, uint32_t value)
{
    QoPutLe32(reinterpret_cast<unsigned char*>(&out[offset]), value);
}

uint32_t GetU32(const char* at)
{
    return QoGetLe32(reinterpret_cast<const unsigned char*>(at));
}

} // namespace qotable
