/*
 * Converts between records and the bytes of a table file: a header, one descriptor per column,
 * fixed-width records, then a block of NUL-terminated strings. Descriptors and text cells hold
 * offsets into that block. EncodeTable fills the block while it patches offsets into the records,
 * and joins the parts once their total size is known to fit. DecodeTable checks the header against
 * the real byte count before it sets the pointers that Cell and Text depend on.
 */
#include "TableFile.h"

#include "TableFormat.h"

#include <cstring>
#include <map>

namespace qotable {

namespace {

// The string block under construction; identical texts share one offset.
class StringBlock {
public:
    // Adding id, name and id again to an empty block returns 0, 3 and 0. The cast could cut an
    // offset past 32 bits, but EncodeTable then rejects the table because its total size is too
    // large.
    uint32_t Add(const std::string& text)
    {
        const auto known = m_offsets.find(text);
        if (known != m_offsets.end())
            return known->second;
        const auto offset = static_cast<uint32_t>(m_bytes.size());
        m_bytes.append(text);
        m_bytes.push_back('\0');
        m_offsets.emplace(text, offset);
        return offset;
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    std::map<std::string, uint32_t> m_offsets;
};

} // namespace

// Cells are packed without padding, so T_UCHAR followed by T_UINT makes 5 bytes, not 8.
uint32_t RecordWidth(const std::vector<KFDB_FIELD>& fields)
{
    uint32_t width = 0;
    for (const KFDB_FIELD& field : fields)
        width += CellWidth(field.eType);
    return width;
}

bool EncodeTable(const std::vector<KFDB_FIELD>& fields, const std::vector<TableRecord>& records,
    std::string& file, std::string& error)
{
    const uint64_t width = RecordWidth(fields);
    StringBlock strings;
    std::vector<uint32_t> names;
    // Names go in before any record text, so they lie at the front of the string block and the
    // first column's name has offset 0.
    for (const KFDB_FIELD& field : fields)
        names.push_back(strings.Add(field.strName));

    std::string body;
    body.reserve(width * records.size());
    for (const TableRecord& record : records) {
        std::string cells = record.cells;
        size_t offset = 0;
        size_t text = 0;
        for (const KFDB_FIELD& field : fields) {
            // `texts` has entries only for text columns, so its index advances separately from the
            // field loop. The record needs one text for each T_LPCSTR column, in column order.
            if (field.eType == T_LPCSTR)
                PutU32At(cells, offset, strings.Add(record.texts[text++]));
            offset += CellWidth(field.eType);
        }
        body += cells;
    }
    // Summed in 64 bits: the parts are size_t, which a 32-bit build would wrap.
    const uint64_t total = uint64_t(kHeaderSize) + uint64_t(kDescriptorSize) * fields.size() + body.size()
        + strings.Bytes().size();
    if (total > UINT32_MAX || records.size() > UINT32_MAX) {
        error = "the table would be " + std::to_string(total) + " bytes, more than a table file can hold";
        return false;
    }
    // The 15 signature bytes and one more zero fill 16 bytes; four 32-bit values then bring the
    // header to kHeaderSize, 32. DecodeTable reads those values at offsets 16, 20, 24 and 28, so
    // both sides must change together.
    file.assign(kSignature, sizeof(kSignature));
    file.push_back('\0');
    PutU32(file, kFormatConstant);
    PutU32(file, static_cast<uint32_t>(fields.size()));
    PutU32(file, static_cast<uint32_t>(records.size()));
    PutU32(file, static_cast<uint32_t>(strings.Bytes().size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        file.push_back(static_cast<char>(fields[i].eType));
        PutU32(file, names[i]);
    }
    file += body;
    file += strings.Bytes();
    return true;
}

// Does no range check: `record` must be below recordCount and `column` below the number of fields.
const unsigned char* DecodedTable::Cell(uint32_t record, unsigned column) const
{
    size_t offset = static_cast<size_t>(record) * recordWidth;
    for (unsigned i = 0; i < column; ++i)
        offset += CellWidth(fields[i].eType);
    return reinterpret_cast<const unsigned char*>(records + offset);
}

bool DecodedTable::Text(uint32_t offset, std::string& out) const
{
    if (offset >= stringLength)
        return false;
    // The offset test above keeps this length positive, and the search cannot leave the string
    // block.
    const void* end = std::memchr(strings + offset, '\0', stringLength - offset);
    if (!end)
        return false;
    out.assign(strings + offset, static_cast<const char*>(end));
    return true;
}

// Columns are appended to `table.fields`, so pass a fresh DecodedTable. After a failure the table
// may be partly filled and should not be used.
bool DecodeTable(const std::string& bytes, DecodedTable& table, std::string& error)
{
    if (bytes.size() <= kHeaderSize) {
        error = "shorter than a table file header";
        return false;
    }
    if (std::memcmp(bytes.data(), kSignature, sizeof(kSignature)) != 0
        || GetU32(bytes.data() + 16) != kFormatConstant) {
        error = "not a table file (signature or format constant differs)";
        return false;
    }
    // Held in 64 bits so that multiplying a huge count from the file by the descriptor size cannot
    // wrap and slip past the check below.
    const uint64_t fieldCount = GetU32(bytes.data() + 20);
    table.recordCount = GetU32(bytes.data() + 24);
    table.stringLength = GetU32(bytes.data() + 28);
    if (kHeaderSize + kDescriptorSize * fieldCount > bytes.size()) {
        error = "the column descriptors run past the end of the file";
        return false;
    }
    std::vector<uint32_t> nameOffsets;
    uint64_t width = 0;
    for (uint64_t i = 0; i < fieldCount; ++i) {
        const char* descriptor = bytes.data() + kHeaderSize + kDescriptorSize * i;
        const auto type = static_cast<unsigned char>(descriptor[0]);
        // Rejecting width 0 also means that a file with at least one column has a positive record
        // width.
        if (CellWidth(type) == 0) {
            error = "column " + std::to_string(i + 1) + " has the unknown type " + std::to_string(type);
            return false;
        }
        KFDB_FIELD field;
        field.eType = static_cast<KFDB_FIELD_TYPE>(type);
        table.fields.push_back(field);
        nameOffsets.push_back(GetU32(descriptor + 1));
        width += CellWidth(type);
    }
    // Bounds the record count first, so the length below cannot overflow.
    if (width > 0 && table.recordCount > bytes.size() / width) {
        error = "the header describes more records than the file holds";
        return false;
    }
    table.recordWidth = static_cast<uint32_t>(width);
    const uint64_t recordsAt = kHeaderSize + kDescriptorSize * fieldCount;
    // The size must match exactly, so trailing bytes are refused as well. A T_UINT and a T_LPCSTR
    // column, 3 records and 20 string bytes give 32 + 10 + 24 + 20 = 86.
    const uint64_t expected = recordsAt + width * table.recordCount + table.stringLength;
    if (expected != bytes.size()) {
        error = "the file is " + std::to_string(bytes.size()) + " bytes; its header describes "
            + std::to_string(expected);
        return false;
    }
    table.records = bytes.data() + recordsAt;
    table.strings = table.records + width * table.recordCount;
    // Names can be resolved only now that `strings` is set, which is why their offsets were put
    // aside while the descriptors were read.
    for (size_t i = 0; i < table.fields.size(); ++i) {
        if (!table.Text(nameOffsets[i], table.fields[i].strName)) {
            error = "the name of column " + std::to_string(i + 1) + " lies outside the string block";
            return false;
        }
    }
    // Resolves each text cell once and drops the result. Later users can then call Text on these
    // cells without testing what it returns.
    for (uint32_t r = 0; r < table.recordCount; ++r) {
        for (unsigned c = 0; c < table.fields.size(); ++c) {
            std::string text;
            if (table.fields[c].eType == T_LPCSTR
                && !table.Text(
                    static_cast<uint32_t>(GetU32(reinterpret_cast<const char*>(table.Cell(r, c)))), text)) {
                error = "record " + std::to_string(r + 1) + ", column " + table.fields[c].strName
                    + ": text offset outside the string block";
                return false;
            }
        }
    }
    return true;
}

} // namespace qotable
