/*
 * Turns CSV text and a TableSchema into records that EncodeTable can write. The first parsed line
 * is checked as the header and each later line is converted, with numbers packed into a zeroed
 * byte row and texts kept beside it. Header and cell problems are gathered, so one run can report
 * many of them. Sorting and the search for duplicate keys, both based on CompareKeys, happen only
 * for a keyed table whose rows all passed.
 */
#include "TableBuild.h"

#include "CellValue.h"
#include "CsvReader.h"
#include "TableFormat.h"

#include <algorithm>

namespace qotable {

namespace {

std::string CellError(unsigned row, const KFDB_FIELD& field, const std::string& value, const std::string& why)
{
    return "row " + std::to_string(row) + ", column " + Printable(field.strName) + ": value '"
        + Printable(value) + "': " + why;
}

// A header cell names its column, optionally as "name:TYPE" (the dump's form).
bool CheckHeaderCell(
    size_t position, const KFDB_FIELD& field, const std::string& cell, std::vector<std::string>& errors)
{
    // The bare name is tried first, so a column whose own name contains a colon still matches
    // without a type.
    if (cell == field.strName)
        return true;
    const std::string column = "header column " + std::to_string(position + 1) + " '" + Printable(cell) + "'";
    // Splitting at the last colon keeps earlier colons in the name: a:b:T_INT is column a:b with
    // type T_INT.
    const size_t colon = cell.rfind(':');
    if (colon != std::string::npos && cell.compare(0, colon, field.strName) == 0) {
        const std::string type = cell.substr(colon + 1);
        if (type == TypeName(field.eType))
            return true;
        errors.push_back(
            column + ": the table's column " + Printable(field.strName) + " is " + TypeName(field.eType));
        return false;
    }
    errors.push_back(column + " differs from the table's column '" + Printable(field.strName) + "'");
    return false;
}

bool CheckHeader(const std::vector<KFDB_FIELD>& fields, const std::vector<std::string>& header,
    std::vector<std::string>& errors)
{
    bool good = true;
    // The call stands to the left of &&, so an earlier mismatch does not stop later columns from
    // being checked. Only the columns both sides have are compared; a difference in count is
    // reported afterwards.
    for (size_t i = 0; i < std::min(fields.size(), header.size()); ++i)
        good = CheckHeaderCell(i, fields[i], header[i], errors) && good;
    if (header.size() != fields.size()) {
        std::string names;
        for (const KFDB_FIELD& field : fields)
            names += (names.empty() ? "" : ", ") + Printable(field.strName);
        errors.push_back("header has " + std::to_string(header.size()) + " columns; the table has "
            + std::to_string(fields.size()) + ": " + names);
        good = false;
    }
    return good;
}

bool ReadRecord(const std::vector<KFDB_FIELD>& fields, const CsvRecord& line, TableRecord& record,
    std::vector<std::string>& errors)
{
    if (line.cells.size() != fields.size()) {
        errors.push_back("row " + std::to_string(line.row) + ": " + std::to_string(line.cells.size())
            + " cells; the table has " + std::to_string(fields.size()) + " columns");
        return false;
    }
    record.row = line.row;
    // Text cells keep these zero bytes until EncodeTable replaces them with string offsets.
    record.cells.assign(RecordWidth(fields), '\0');
    bool good = true;
    size_t offset = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string& value = line.cells[i];
        std::string why;
        if (fields[i].eType == T_LPCSTR) {
            if (CheckText(value, why))
                record.texts.push_back(value);
            else
                good = false;
        } else if (!EncodeNumber(
                       fields[i], value, reinterpret_cast<unsigned char*>(&record.cells[offset]), why)) {
            good = false;
        }
        if (!why.empty())
            errors.push_back(CellError(line.row, fields[i], value, why));
        // Moves on for text cells and rejected values too, so later cells land in their own place.
        // Columns T_UCHAR, T_UINT, T_LPCSTR start at offsets 0, 1 and 5 of a 9-byte record.
        offset += CellWidth(fields[i].eType);
    }
    return good;
}

std::string KeyText(const std::vector<KFDB_FIELD>& fields, const TableRecord& record)
{
    // A text key must come from `texts`, since its cell bytes are still zero at this stage. A
    // number key starts at byte 0 because it is the first column.
    if (fields[0].eType == T_LPCSTR)
        return record.texts[0];
    return FormatNumber(fields[0].eType, reinterpret_cast<const unsigned char*>(record.cells.data()));
}

} // namespace

int CompareKeys(const std::vector<KFDB_FIELD>& fields, const TableRecord& a, const TableRecord& b)
{
    // Reads the first field unconditionally, so `fields` must not be empty; BuildRecords returns
    // before sorting when it is.
    if (fields[0].eType == T_LPCSTR)
        return a.texts[0].compare(b.texts[0]);
    return CompareNumbers(fields[0].eType, reinterpret_cast<const unsigned char*>(a.cells.data()),
        reinterpret_cast<const unsigned char*>(b.cells.data()));
}

bool BuildRecords(const TableSchema& schema, const std::string& csv, std::vector<TableRecord>& records,
    std::vector<std::string>& errors)
{
    std::vector<CsvRecord> lines;
    std::string error;
    if (!ParseCsv(csv, lines, error)) {
        errors.push_back(error);
        return false;
    }
    if (lines.empty()) {
        errors.push_back("no header row");
        return false;
    }
    const std::vector<KFDB_FIELD>& fields = schema.fields;
    bool good = CheckHeader(fields, lines[0].cells, errors);
    for (size_t i = 1; i < lines.size(); ++i) {
        TableRecord record;
        if (ReadRecord(fields, lines[i], record, errors))
            records.push_back(std::move(record));
        else
            good = false;
    }
    // Without an index column the records keep their CSV order.
    if (!good || schema.indexField < 0 || fields.empty())
        return good;
    // The sort is stable so that rows with equal keys stay in CSV order, which lets the message
    // below name the later row as the duplicate of an earlier one.
    std::stable_sort(records.begin(), records.end(),
        [&fields](const TableRecord& a, const TableRecord& b) { return CompareKeys(fields, a, b) < 0; });
    // Sorting has put equal keys side by side, so comparing neighbours finds them all. One key in
    // rows 2, 5 and 9 gives two errors: row 5 pointing to row 2, and row 9 pointing to row 5.
    for (size_t i = 1; i < records.size(); ++i) {
        if (CompareKeys(fields, records[i - 1], records[i]) == 0) {
            errors.push_back(CellError(records[i].row, fields[0], KeyText(fields, records[i]),
                "duplicate key, also in row " + std::to_string(records[i - 1].row)));
            good = false;
        }
    }
    return good;
}

} // namespace qotable
