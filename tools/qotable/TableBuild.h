#pragma once
// Turning CSV text into checked table records: the header must name the
// table's columns in order, every cell must hold a value of its column's type
// within its limits, and a table with an index column is sorted by its first
// column (the reader's key) with no key twice.

#include "TableFile.h"
#include "TableSchema.h"

#include <string>
#include <vector>

namespace qotable {

// False with one line per problem in `errors`; a cell's problem reads
// "row N, column NAME: value 'V': why" (rows counted from the header, row 1).
bool BuildRecords(const TableSchema& schema, const std::string& csv, std::vector<TableRecord>& records,
    std::vector<std::string>& errors);

// Orders two records by their first column as the reader's key search does:
// unsigned or signed by value for numbers, byte-wise for texts.
int CompareKeys(const std::vector<KFDB_FIELD>& fields, const TableRecord& a, const TableRecord& b);

} // namespace qotable
