/*
 * Builds the bytes of a table file in memory. Column calls fill the descriptors and the matching
 * schema, cell calls fill the records, and names and texts go to one string block addressed by
 * offset. Bytes then joins these parts behind a header. Cells are not checked against the columns,
 * so callers must add them in column order.
 */
#include "TableBuilder.h"

#include <cstring>

namespace {

// Writes the low byte first whatever the host's order: 0x01332C02 in 4 bytes becomes 02 2C 33 01.
void PutLE(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

TableBuilder& TableBuilder::Column(int type, const std::string& name)
{
    const uint32_t offset = AddStrings(name + '\0');
    ColumnAt(type, offset);
    m_fields.back().strName = name;
    return *this;
}

TableBuilder& TableBuilder::ColumnAt(int type, uint32_t nameOffset)
{
    m_descriptors.push_back(static_cast<char>(type));
    PutLE(m_descriptors, nameOffset, 4);
    KFDB_FIELD field;
    field.eType = static_cast<KFDB_FIELD_TYPE>(type);
    m_fields.push_back(field);
    return *this;
}

TableBuilder& TableBuilder::Record()
{
    // Only the count changes; record boundaries are not marked in the bytes.
    ++m_recordCount;
    return *this;
}

TableBuilder& TableBuilder::U8(uint8_t value)
{
    PutLE(m_records, value, 1);
    return *this;
}

TableBuilder& TableBuilder::U32(uint32_t value)
{
    PutLE(m_records, value, 4);
    return *this;
}

TableBuilder& TableBuilder::F64(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    PutLE(m_records, bits, 8);
    return *this;
}

TableBuilder& TableBuilder::Text(const std::string& text)
{
    return U32(AddStrings(text + '\0'));
}

uint32_t TableBuilder::AddStrings(const std::string& bytes)
{
    // Taken before appending, so it is where the new bytes start.
    const uint32_t offset = StringsLength();
    m_strings += bytes;
    return offset;
}

std::string TableBuilder::Bytes() const
{
    std::string out = signature;
    // Pads or cuts the signature to 15 bytes, which keeps the header at 32: 15 + 1 + 4 * 4.
    out.resize(15, '\0');
    out.push_back(byte15);
    PutLE(out, formatConstant, 4);
    PutLE(out, fieldCount.value_or(static_cast<uint32_t>(m_fields.size())), 4);
    PutLE(out, recordCount.value_or(m_recordCount), 4);
    PutLE(out, stringsLength.value_or(StringsLength()), 4);
    return out + m_descriptors + m_records + m_strings + tail;
}

std::vector<KFDB_FIELD> MakeFields(const std::vector<std::pair<KFDB_FIELD_TYPE, std::string>>& columns)
{
    std::vector<KFDB_FIELD> fields;
    for (const auto& column : columns) {
        KFDB_FIELD field;
        field.eType = column.first;
        field.strName = column.second;
        fields.push_back(field);
    }
    return fields;
}
