#pragma once
// CSV as RFC 4180 writes it: cells separated by commas, records by CRLF or LF;
// a quoted cell may hold commas, line breaks and doubled quotes. A UTF-8 byte
// order mark at the start is skipped, and so are empty lines (an empty cell
// on its own is written "").

#include <string>
#include <vector>

namespace qotable {

struct CsvRecord {
    unsigned row = 0; // 1 for the first record; empty lines count as rows
    std::vector<std::string> cells;
};

// False with "row N: why" in `error` for a quote out of place or a quoted
// cell that is never closed.
bool ParseCsv(const std::string& text, std::vector<CsvRecord>& records, std::string& error);

// One cell as CSV: quoted when it holds a comma, quote, CR or LF.
std::string CsvCell(const std::string& text);

} // namespace qotable
