/*
 * Runs the build, dump and check commands by chaining the CSV, schema and table-file code. Build
 * loads a schema, turns the CSV into records, encodes them in memory and writes the result; dump
 * decodes a file and prints it as CSV; check opens files with KFDBFileImpl and tests the key order
 * of keyed tables. Input files are read whole, and a DecodedTable points into those bytes, so the
 * byte string has to stay alive and unchanged while the table is in use.
 */
#include "Commands.h"

#include "CellValue.h"
#include "CsvReader.h"
#include "KFDBFileImpl.h"
#include "OutputFile.h"
#include "PackTree.h"
#include "TableBuild.h"
#include "TableFile.h"
#include "TableFormat.h"
#include "ToolExit.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace qotable {

namespace {

int Fail(const char* command, const std::string& message)
{
    std::fprintf(stderr, "qotable: %s: %s\n", command, message.c_str());
    return qotool::kExitFailed;
}

// Sizes above UINT32_MAX are refused here because the commands later cast the byte count to
// unsigned when they hand it to KFDBFileImpl.
bool ReadWhole(const std::string& path, std::string& bytes, std::string& error)
{
    std::error_code ec;
    // The error_code overload returns false for a missing path instead of throwing, and folders
    // fail the test as well.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = qopack::PrintablePath(path) + " is not a readable file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    // An empty file sets the fail bit on the string stream, not on `in`, so it passes this test
    // and yields empty bytes.
    if (!in || in.bad()) {
        error = "cannot read " + qopack::PrintablePath(path);
        return false;
    }
    bytes = text.str();
    if (bytes.size() > UINT32_MAX) {
        error = qopack::PrintablePath(path) + " is larger than a table file can be";
        return false;
    }
    return true;
}

bool WriteWhole(const std::string& path, const std::string& bytes, std::string& error)
{
    // The steps short-circuit, so Commit is reached only after Begin, Write and Finish have all
    // succeeded, and `error` comes from the step that failed.
    qopack::OutputFile out;
    return out.Begin(path, error) && out.Write(bytes.data(), bytes.size(), error) && out.Finish(error)
        && out.Commit(error);
}

// A number cell is formatted straight from its bytes, while a text cell holds an offset into the
// string block. The result of Text is not tested because DecodeTable has already verified each
// text offset.
std::string CellText(const DecodedTable& table, uint32_t record, unsigned column)
{
    const KFDB_FIELD& field = table.fields[column];
    const unsigned char* cell = table.Cell(record, column);
    if (field.eType != T_LPCSTR)
        return FormatNumber(field.eType, cell);
    std::string text;
    table.Text(GetU32(reinterpret_cast<const char*>(cell)), text);
    // A lone empty cell would be an empty line, which reading skips.
    return (text.empty() && table.fields.size() == 1) ? "\"\"" : CsvCell(text);
}

// The first record whose key is not above the one before it, or the count.
uint32_t FirstUnsorted(const DecodedTable& table)
{
    // Returns a zero-based index: keys 3, 5, 5 compare as below and then equal, so the result is 2
    // and CheckOne reports record 3. Equal keys count as unsorted, which is how duplicates are
    // caught. Needs at least one column.
    const KFDB_FIELD& key = table.fields[0];
    for (uint32_t r = 1; r < table.recordCount; ++r) {
        int order = 0;
        if (key.eType == T_LPCSTR) {
            std::string before;
            std::string here;
            table.Text(GetU32(reinterpret_cast<const char*>(table.Cell(r - 1, 0))), before);
            table.Text(GetU32(reinterpret_cast<const char*>(table.Cell(r, 0))), here);
            order = before.compare(here);
        } else {
            order = CompareNumbers(key.eType, table.Cell(r - 1, 0), table.Cell(r, 0));
        }
        if (order >= 0)
            return r;
    }
    return table.recordCount;
}

int CheckOne(const TableSchema& schema, const std::string& path)
{
    std::string bytes;
    std::string error;
    if (!ReadWhole(path, bytes, error))
        return Fail("check", error);
    const std::string name = qopack::PrintablePath(path);
    KFDBFileImpl reader(schema.id, schema.indexField, schema.fields, schema.structName);
    const int code = reader.OpenFromMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    if (code != KFDB_OK)
        return Fail(
            "check", name + ": " + KFDBErrorText(code) + " (reader code " + std::to_string(code) + ")");
    // A negative indexField means the table has no key, so its order does not matter. For a keyed
    // table the compared key is the first column, whatever number indexField holds.
    if (schema.indexField >= 0 && !schema.fields.empty()) {
        DecodedTable decoded;
        if (!DecodeTable(bytes, decoded, error))
            return Fail("check", name + ": " + error);
        const uint32_t unsorted = FirstUnsorted(decoded);
        if (unsorted < decoded.recordCount)
            return Fail("check",
                name + ": record " + std::to_string(unsorted + 1)
                    + ": key not above the one before it; lookups by key would miss records");
    }
    std::printf("%s: ok, %u records\n", name.c_str(), reader.GetRecordsNum());
    return qotool::kExitOk;
}

} // namespace

int BuildCommand(
    const SchemaOption& option, const std::string& table, const std::string& csv, const std::string& out)
{
    TableSchema schema;
    std::string error;
    std::string text;
    // The schema is loaded first, so a bad schema or table name is reported before the CSV is
    // opened.
    if (!LoadTableSchema(option.from, option.folder, table, schema, error) || !ReadWhole(csv, text, error))
        return Fail("build", error);
    std::vector<TableRecord> records;
    std::vector<std::string> errors;
    // Returning here leaves `out` untouched: records with any reported problem never reach
    // EncodeTable or WriteWhole.
    if (!BuildRecords(schema, text, records, errors)) {
        for (const std::string& line : errors)
            std::fprintf(
                stderr, "qotable: build: %s: %s\n", qopack::PrintablePath(csv).c_str(), line.c_str());
        return qotool::kExitFailed;
    }
    std::string file;
    if (!EncodeTable(schema.fields, records, file, error) || !WriteWhole(out, file, error))
        return Fail("build", error);
    std::printf("%s: %zu records of table %s\n", qopack::PrintablePath(out).c_str(), records.size(),
        qopack::PrintablePath(table).c_str());
    return qotool::kExitOk;
}

int DumpCommand(const SchemaOption& option, const std::string& table, const std::string& path)
{
    std::string bytes;
    std::string error;
    if (!ReadWhole(path, bytes, error))
        return Fail("dump", error);
    // With a table name the file's format is first compared with that table's columns. Without
    // one, `option` is not used and the file's own descriptors decide.
    if (!table.empty()) {
        TableSchema schema;
        if (!LoadTableSchema(option.from, option.folder, table, schema, error))
            return Fail("dump", error);
        const int code
            = KFDBFileImpl::CheckFormat(bytes.data(), static_cast<unsigned>(bytes.size()), schema.fields);
        if (code != KFDB_OK)
            return Fail("dump", qopack::PrintablePath(path) + ": " + KFDBErrorText(code));
    }
    DecodedTable decoded;
    if (!DecodeTable(bytes, decoded, error))
        return Fail("dump", qopack::PrintablePath(path) + ": " + error);
    // The whole CSV is assembled before anything is printed, so a file that fails to decode leaves
    // nothing on stdout. Header cells take the form name:TYPE, such as id:T_UINT, which
    // CheckHeaderCell accepts when the dump is built again.
    std::string csv;
    for (size_t c = 0; c < decoded.fields.size(); ++c)
        csv += (c ? "," : "") + CsvCell(decoded.fields[c].strName + ":" + TypeName(decoded.fields[c].eType));
    csv += "\n";
    for (uint32_t r = 0; r < decoded.recordCount; ++r) {
        for (unsigned c = 0; c < decoded.fields.size(); ++c)
            csv += (c ? "," : "") + CellText(decoded, r, c);
        csv += "\n";
    }
    // Flushing here makes a write error that is still hidden in the buffer, such as a full disk,
    // count as a failure of the command.
    if (std::fwrite(csv.data(), 1, csv.size(), stdout) != csv.size() || std::fflush(stdout) != 0)
        return Fail("dump", "cannot write the CSV");
    return qotool::kExitOk;
}

int CheckCommand(const SchemaOption& option, const std::string& table, const std::vector<std::string>& files)
{
    TableSchema schema;
    std::string error;
    if (!LoadTableSchema(option.from, option.folder, table, schema, error))
        return Fail("check", error);
    int status = qotool::kExitOk;
    // A failing file does not end the loop, so the remaining files are still checked; one failure
    // is enough to fix the final status.
    for (const std::string& path : files) {
        if (CheckOne(schema, path) != qotool::kExitOk)
            status = qotool::kExitFailed;
    }
    return status;
}

} // namespace qotable
