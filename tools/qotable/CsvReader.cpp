/*
 * Splits CSV text into records in one forward pass, and quotes single cells for output. ParseCsv
 * and its helpers share one Scanner by reference, so each helper must leave the position where the
 * next step starts. After a good cell that is a comma, a line break or the end of the text, and
 * ParseCsv consumes the separator itself.
 */
#include "CsvReader.h"

namespace qotable {

namespace {

class Scanner {
public:
    explicit Scanner(const std::string& text)
        : m_text(text)
    {
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }
    // Has no bounds check, so callers must rule out AtEnd first.
    char Peek() const { return m_text[m_pos]; }
    void Skip(size_t count) { m_pos += count; }
    // The length of the line break at the position: 2 for CRLF, 1 for LF, else 0.
    size_t LineBreak() const
    {
        if (AtEnd())
            return 0;
        if (m_text[m_pos] == '\n')
            return 1;
        // A CR without an LF after it is not a line break and stays part of the cell.
        return (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n') ? 2 : 0;
    }
    bool AtCellEnd() const { return AtEnd() || Peek() == ',' || LineBreak() > 0; }

private:
    const std::string& m_text;
    size_t m_pos = 0;
};

std::string RowError(unsigned row, size_t cell, const char* why)
{
    return "row " + std::to_string(row) + ", cell " + std::to_string(cell) + ": " + why;
}

bool ReadQuoted(Scanner& in, unsigned row, size_t cell, std::string& out, std::string& error)
{
    in.Skip(1);
    for (;;) {
        if (in.AtEnd()) {
            error = RowError(row, cell, "quoted cell is never closed");
            return false;
        }
        const char c = in.Peek();
        in.Skip(1);
        // A quote followed by another quote adds one quote; any other quote closes the cell. So
        // "a""b" gives a"b.
        if (c != '"') {
            out += c;
        } else if (!in.AtEnd() && in.Peek() == '"') {
            out += '"';
            in.Skip(1);
        } else {
            break;
        }
    }
    if (!in.AtCellEnd()) {
        error = RowError(row, cell, "text after the closing quote");
        return false;
    }
    return true;
}

bool ReadPlain(Scanner& in, unsigned row, size_t cell, std::string& out, std::string& error)
{
    while (!in.AtCellEnd()) {
        if (in.Peek() == '"') {
            error = RowError(row, cell, "quote inside an unquoted cell");
            return false;
        }
        out += in.Peek();
        in.Skip(1);
    }
    return true;
}

} // namespace

bool ParseCsv(const std::string& text, std::vector<CsvRecord>& records, std::string& error)
{
    Scanner in(text);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        in.Skip(3);
    // Counts records and blank lines, not physical lines: a quoted cell with a line break inside
    // still belongs to one row.
    unsigned row = 0;
    while (!in.AtEnd()) {
        ++row;
        if (const size_t blank = in.LineBreak()) {
            in.Skip(blank);
            continue;
        }
        CsvRecord record;
        record.row = row;
        for (;;) {
            std::string cell;
            const size_t number = record.cells.size() + 1;
            // After a trailing comma the text may be at its end. ReadPlain then returns an empty
            // cell, so a line "a," has two cells.
            const bool read = (!in.AtEnd() && in.Peek() == '"') ? ReadQuoted(in, row, number, cell, error)
                                                                : ReadPlain(in, row, number, cell, error);
            if (!read)
                return false;
            record.cells.push_back(cell);
            if (in.AtEnd() || in.Peek() != ',')
                break;
            in.Skip(1);
        }
        in.Skip(in.LineBreak());
        records.push_back(record);
    }
    return true;
}

std::string CsvCell(const std::string& text)
{
    // Inner quotes are doubled, so a"b is written as "a""b", which ReadQuoted turns back into a"b.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace qotable
