// The table file reader: format checks, loading, lookups by position and key,
// and files read through the file access layer.

#include "KFDBFileImpl.h"
#include "LeakScope.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "MountedRes.h"
#include "QoFileAccess.h"
#include "QoPackFixture.h"
#include "QoTableFixture.h"
#include "TableBuilder.h"
#include "TempDir.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Source path expected in the reader's assert and check lines; LeakScope also uses it to count the
// allocations made from there.
const char kPath[] = "EnvConfig/src/KFDBFileImpl";

// Copies the bytes out instead of casting the pointer, because a cell is only a place inside a raw
// record and need not be aligned for its type. CellF64 does the same for eight bytes.
uint32_t CellU32(const void* record, unsigned offset)
{
    uint32_t value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof(value));
    return value;
}

double CellF64(const void* record, unsigned offset)
{
    double value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof(value));
    return value;
}

// id (T_UINT), name (T_LPCSTR), weight (T_DOUBLE): keys 10, 20, 30.
TableBuilder ItemTable()
{
    // One record takes 4 + 4 + 8 = 16 bytes: the text cell holds a 32-bit offset into the string
    // block, not the characters. The offsets 0, 4 and 8 used throughout the tests follow from this
    // column order.
    TableBuilder table;
    table.Column(T_UINT, "id").Column(T_LPCSTR, "name").Column(T_DOUBLE, "weight");
    table.Record().U32(10).Text("sword").F64(1.5);
    table.Record().U32(20).Text("").F64(-2.25);
    table.Record().U32(30).Text("shield").F64(8);
    return table;
}

int Open(KFDBFileImpl& file, const std::string& bytes)
{
    return file.OpenFromMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// What a reader must look like after a failed open. The key "x" is only two bytes long, shorter
// than a number key, so the lookup has to answer from the empty table before it reads the key as a
// number.
void ExpectEmpty(const KFDBFileImpl& file)
{
    EXPECT_EQ(0u, file.GetRecordsNum());
    EXPECT_EQ(nullptr, file.GetRecordByIdx(0));
    EXPECT_EQ(nullptr, file.GetDataRecord("x"));
}

// The tables the well-formed files are built for by the real table tool.
const char kEnvConfig[] = R"(
local f = GetFdbInfoFinder()
local function declare(struct, file, columns)
  local s = KFDBInfoFinderImpl.FILE_STRUCT:new_local()
  for _, c in ipairs(columns) do f:AddField(s, c[1], c[2], c[3] or false) end
  f:AddStruct(struct, s)
  f:AddFile(file, file, struct)
end
declare("FDB_ITEM", "Items", {{T_UINT, "id", true}, {T_LPCSTR, "name"}, {T_DOUBLE, "weight"}})
declare("FDB_INT", "IntKey", {{T_INT, "key", true}, {T_UCHAR, "pos"}})
declare("FDB_UINT", "UintKey", {{T_UINT, "key", true}, {T_UCHAR, "pos"}})
)";

const std::vector<KFDB_FIELD>& ItemFields()
{
    // Built on the first call and shared afterwards; the columns must stay in step with the
    // FDB_ITEM declaration in kEnvConfig, or files made by the tool fail the field check.
    static const std::vector<KFDB_FIELD> fields
        = MakeFields({ { T_UINT, "id" }, { T_LPCSTR, "name" }, { T_DOUBLE, "weight" } });
    return fields;
}

// The bytes `qotable build` makes of `csv` for `table` (a table of kEnvConfig
// or a built-in one); empty when the tool fails.
std::string ToolTable(const std::string& table, const std::string& csv)
{
    static TempDir scripts;
    // The scripts are written once per process and the outcome is remembered, so a failed write
    // makes each later call return an empty string as well. The output folder, in contrast, is new
    // for each call, so a table left by an earlier build cannot be read by mistake.
    static const bool written = WriteFiles(
        scripts.Path(), { { "script/EnvConfig.lua", kEnvConfig }, { "script/GameConfig.lua", "" } });
    TempDir out;
    if (!written || !BuildTable(csv, out / "table.sql", table, scripts.Path()))
        return std::string();
    return ReadFileText(out / "table.sql");
}

// The rows are out of key order on purpose. The tool sorts them by id, so the finished table holds
// 10, 20, 30 and the row listed first ends up at position 2.
const char kItemsCsv[] = "id,name,weight\n30,shield,8\n10,sword,1.5\n20,,-2.25\n";

TEST(KFDBFileTest, LoadsRecordsInTheirPackedLayout)
{
    TableBuilder table = ItemTable();
    // An unterminated tail that no cell uses does not cost the table.
    table.AddStrings("tail without NUL");
    KFDBFileImpl file(4, 0, table.Fields(), "FDB_ITEM");
    ASSERT_EQ(KFDB_OK, Open(file, table.Bytes()));

    EXPECT_EQ(4u, file.GetID());
    EXPECT_EQ(3u, file.GetFieldsNum());
    EXPECT_EQ(3u, file.GetRecordsNum());
    EXPECT_EQ(16u, file.GetRecordSize());
    StringT structName;
    file.GetFileStruct(structName);
    EXPECT_EQ("FDB_ITEM", structName);
    // The first three rows are the running sum of the widths before each column: 0, then 4, then 4
    // + 4 = 8. A column past the end answers 0, which is also the offset of column 0, so the
    // offset alone does not tell a caller that the column exists.
    const unsigned offsets[][2] = { { 0, 0 }, { 1, 4 }, { 2, 8 }, { 3, 0 }, { UINT_MAX, 0 } };
    for (const auto& column : offsets)
        EXPECT_EQ(column[1], file.GetFieldOffset(column[0])) << "column " << column[0];

    const struct {
        uint32_t id;
        const char* name;
        double weight;
    } expected[] = { { 10, "sword", 1.5 }, { 20, "", -2.25 }, { 30, "shield", 8 } };
    for (unsigned i = 0; i < 3; ++i) {
        const char* record = static_cast<const char*>(file.GetRecordByIdx(i));
        ASSERT_NE(nullptr, record);
        // Records lie back to back without gaps, so record i starts exactly i * 16 bytes after the
        // first one.
        EXPECT_EQ(static_cast<const char*>(file.GetRecordByIdx(0)) + i * 16, record);
        EXPECT_EQ(expected[i].id, CellU32(record, 0));
        // GetCellText takes the address of the cell, not the offset stored in it; record + 4 is
        // the name column.
        ASSERT_NE(nullptr, file.GetCellText(record + 4));
        EXPECT_STREQ(expected[i].name, file.GetCellText(record + 4));
        EXPECT_EQ(expected[i].weight, CellF64(record, 8));
    }
    EXPECT_EQ(nullptr, file.GetRecordByIdx(3));
    EXPECT_EQ(nullptr, file.GetRecordByIdx(UINT_MAX));
}

TEST(KFDBFileTest, CellTextOnlyForCellsOfThisTable)
{
    TableBuilder table;
    table.Column(T_UINT, "id").Column(T_LPCSTR, "name");
    table.Record().U32(1).Text("first").Record().U32(2).Text("last");
    KFDBFileImpl file(0, 0, table.Fields(), "S");
    ASSERT_EQ(KFDB_OK, Open(file, table.Bytes()));
    const char* first = static_cast<const char*>(file.GetRecordByIdx(0));
    // Read as a little-endian number these bytes give offset 5, which lies within the string
    // block. The cell has to be refused because of its own address, not because of its value.
    const char* outside = "\x05\x00\x00\x00";
    EXPECT_EQ(nullptr, file.GetCellText(nullptr));
    EXPECT_EQ(nullptr, file.GetCellText(outside));
    EXPECT_EQ(nullptr, file.GetCellText(first - 1));
    // The last whole cell of the records is the last record's name.
    EXPECT_STREQ("last", file.GetCellText(first + 2 * 8 - 4));
    // The records take 2 * 8 = 16 bytes, so this cell would start at byte 13 and its fourth byte
    // would fall past the end.
    EXPECT_EQ(nullptr, file.GetCellText(first + 2 * 8 - 3));
    // The pointer is stale from here on. The reader must reject it by its range, which is now
    // empty, without reading through it.
    file.Destory();
    EXPECT_EQ(nullptr, file.GetCellText(first + 4));
}

TEST(KFDBFileTest, ReaderCodesForDamagedFiles)
{
    const std::vector<KFDB_FIELD> schema = ItemTable().Fields();
    const std::string good = ItemTable().Bytes();
    // Each case pairs a file with the schema it is opened against. The bytes come from a function,
    // so they are made only when the case runs, and either side can be altered while the other
    // stays good.
    struct Case {
        const char* name;
        std::function<std::string()> bytes;
        std::vector<KFDB_FIELD> fields;
        int code;
    };
    const auto built = [](const std::function<void(TableBuilder&)>& change) {
        // The change is captured by value because the returned function runs long after the
        // argument passed to built is gone. A new ItemTable is made on each call, so one case's
        // damage does not carry over to another.
        return [change] {
            TableBuilder table = ItemTable();
            change(table);
            return table.Bytes();
        };
    };
    // Alters the schema and leaves the file alone, so the mismatch comes from the caller's side.
    // Names must match in full and in case: "Name" and "nam" are both refused against "name".
    const auto nameChanged = [&](const char* name) {
        std::vector<KFDB_FIELD> fields = schema;
        fields[1].strName = name;
        return fields;
    };
    // In the case names L is the length of the string block. A text cell at L - 1 points at the
    // final NUL and reads as an empty string, so it is accepted; a cell at L points one byte past
    // the block and is refused.
    const Case cases[] = {
        { "exactly the 32 header bytes", [&] { return good.substr(0, 32); }, schema, KFDB_ERR_FORMAT },
        { "byte 14 not NUL", built([](TableBuilder& t) { t.signature[14] = 'X'; }), schema, KFDB_ERR_FORMAT },
        { "byte 15 anything", built([](TableBuilder& t) { t.byte15 = '\xFF'; }), schema, KFDB_OK },
        { "signature in other case", built([](TableBuilder& t) { t.signature[0] = 'c'; }), schema,
            KFDB_ERR_FORMAT },
        { "wrong constant", built([](TableBuilder& t) { t.formatConstant = 0x02C3301; }), schema,
            KFDB_ERR_FORMAT },
        { "one extra trailing byte", [&] { return good + '\0'; }, schema, KFDB_ERR_FORMAT },
        { "one byte short", [&] { return good.substr(0, good.size() - 1); }, schema, KFDB_ERR_FORMAT },
        { "column count differs", built([](TableBuilder& t) { t.fieldCount = 2; }), schema, KFDB_ERR_FIELDS },
        { "column type differs", [&] { return good; },
            [&] {
                // T_INT64 is as wide as T_DOUBLE, so the record size stays 16 and the length still
                // adds up. Only the comparison of the types can notice the difference.
                std::vector<KFDB_FIELD> fields = schema;
                fields[2].eType = T_INT64;
                return fields;
            }(),
            KFDB_ERR_FIELDS },
        { "column name differs", [&] { return good; }, nameChanged("title"), KFDB_ERR_FIELDS },
        { "column name differs in case", [&] { return good; }, nameChanged("Name"), KFDB_ERR_FIELDS },
        { "schema name is a prefix", [&] { return good; }, nameChanged("nam"), KFDB_ERR_FIELDS },
        { "record count one more", built([](TableBuilder& t) { t.recordCount = 4; }), schema,
            KFDB_ERR_FORMAT },
        // 2^28 more records of 16 bytes wrap a 32-bit total back to the right length.
        { "record count wrapping 32 bits", built([](TableBuilder& t) { t.recordCount = 3 + (1u << 28); }),
            schema, KFDB_ERR_FORMAT },
        { "record count maximal", built([](TableBuilder& t) { t.recordCount = UINT32_MAX; }), schema,
            KFDB_ERR_FORMAT },
        { "string length maximal", built([](TableBuilder& t) { t.stringsLength = UINT32_MAX; }), schema,
            KFDB_ERR_FORMAT },
        // Two more records and a string block 32 bytes shorter, modulo 2^32:
        // the 32-bit total is the file's length again.
        { "records and string length wrapping together", built([](TableBuilder& t) {
             // The sum is unchanged modulo 2^32: 5 * 16 + (L - 32) equals 3 * 16 + L. A length
             // check done in 32 bits would therefore accept this header, and the reader would look
             // for five records where three exist.
             t.recordCount = 5;
             t.stringsLength = t.StringsLength() - 32u;
         }),
            schema, KFDB_ERR_FORMAT },
        { "text cell at L - 1",
            built([](TableBuilder& t) { t.Record().U32(40).U32(t.StringsLength() - 1).F64(0); }), schema,
            KFDB_OK },
        { "text cell at L", built([](TableBuilder& t) { t.Record().U32(40).U32(t.StringsLength()).F64(0); }),
            schema, KFDB_ERR_STRING_BLOCK },
        { "text cell far outside", built([](TableBuilder& t) { t.Record().U32(40).U32(UINT32_MAX).F64(0); }),
            schema, KFDB_ERR_STRING_BLOCK },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.bytes();
        // Text cells are checked when the records are loaded, not by CheckFormat.
        const int formatCode = c.code == KFDB_ERR_STRING_BLOCK ? KFDB_OK : c.code;
        EXPECT_EQ(formatCode,
            KFDBFileImpl::CheckFormat(bytes.data(), static_cast<unsigned>(bytes.size()), c.fields));
        KFDBFileImpl file(0, 0, c.fields, "FDB_ITEM");
        // A table that opened before and then fails keeps nothing.
        if (c.fields.size() == schema.size() && c.fields[1].strName == "name"
            && c.fields[2].eType == T_DOUBLE) {
            // Only a schema that still fits the good file can open it first. The cases with a
            // changed type or name skip this step and start from a reader that has not opened
            // anything.
            ASSERT_EQ(KFDB_OK, Open(file, good));
        }
        EXPECT_EQ(c.code, Open(file, bytes));
        if (c.code != KFDB_OK)
            ExpectEmpty(file);
    }
}

TEST(KFDBFileTest, TextCellsAtTheEndOfTheStringBlock)
{
    TableBuilder table;
    table.Column(T_UINT, "id").Column(T_LPCSTR, "name");
    table.Record().U32(1).Text("a");
    // The length is given explicitly because a string made from the bare literal would stop at the
    // NUL and add nothing. The returned offset is that of the single added byte, the last one of
    // the block.
    const uint32_t last = table.AddStrings(std::string("\0", 1));
    table.Record().U32(2).U32(last);
    KFDBFileImpl atLast(0, 0, table.Fields(), "S");
    ASSERT_EQ(KFDB_OK, Open(atLast, table.Bytes()));
    EXPECT_STREQ("", atLast.GetCellText(static_cast<const char*>(atLast.GetRecordByIdx(1)) + 4));

    // No text is added after the length is taken, so this offset stays exactly one past the last
    // byte. Adding a string later would move the end and turn it into a valid cell.
    table.Record().U32(3).U32(table.StringsLength());
    KFDBFileImpl atEnd(0, 0, table.Fields(), "S");
    EXPECT_EQ(KFDB_ERR_STRING_BLOCK, Open(atEnd, table.Bytes()));
    ExpectEmpty(atEnd);

    // A cell whose string runs to the end of the block without its NUL.
    TableBuilder open;
    open.Column(T_UINT, "id").Column(T_LPCSTR, "name");
    // AddStrings appends the characters without a NUL. The column names are already in the block,
    // so this text comes last and nothing behind it can end it by accident.
    open.Record().U32(1).U32(open.AddStrings("unterminated"));
    KFDBFileImpl unterminated(0, 0, open.Fields(), "S");
    EXPECT_EQ(KFDB_ERR_STRING_BLOCK, Open(unterminated, open.Bytes()));
    ExpectEmpty(unterminated);
}

TEST(KFDBFileTest, ColumnNamesOutsideTheStringBlock)
{
    const std::vector<KFDB_FIELD> schema = MakeFields({ { T_UINT, "id" } });
    struct Case {
        const char* name;
        uint32_t offset;
        std::string strings;
    };
    // The block "id" plus NUL is 3 bytes long, so offset 3 is the first one outside. In the last
    // case the letters match the schema and only the missing NUL is wrong, so a comparison limited
    // to the name's length would accept it.
    const Case cases[] = {
        { "offset L", 3, std::string("id\0", 3) },
        { "offset far outside", UINT32_MAX, std::string("id\0", 3) },
        { "name without NUL at the end", 0, "id" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableBuilder table;
        table.ColumnAt(T_UINT, c.offset);
        table.AddStrings(c.strings);
        table.Record().U32(1);
        // Column names are checked by CheckFormat itself, unlike text cells, which are first
        // looked at on loading. The answer is the string block code and not the field code, so the
        // bounds are judged before the name is compared.
        EXPECT_EQ(KFDB_ERR_STRING_BLOCK,
            KFDBFileImpl::CheckFormat(
                table.Bytes().data(), static_cast<unsigned>(table.Bytes().size()), schema));
    }
}

TEST(KFDBFileTest, DescriptorsPastTheFileAreNotRead)
{
    // The header claims 1000 columns and the schema has them, but the file
    // ends right after the header (plus one byte). ASan catches any read of
    // the descriptors.
    std::vector<KFDB_FIELD> schema(1000);
    TableBuilder table;
    table.fieldCount = 1000;
    // Takes the file one byte past the 32 header bytes, since a file of just the header is refused
    // for that length alone.
    table.tail = "x";
    const std::string bytes = table.Bytes();
    // A string may keep spare room behind its contents, where a read past the end would go
    // unnoticed. The vector is made to the exact size, so the first byte too far lies outside the
    // allocation.
    std::vector<char> exact(bytes.begin(), bytes.end());
    EXPECT_EQ(KFDB_ERR_FORMAT,
        KFDBFileImpl::CheckFormat(exact.data(), static_cast<unsigned>(exact.size()), schema));
}

TEST(KFDBFileTest, NullDataAndEmptyTables)
{
    const std::vector<KFDB_FIELD> schema = MakeFields({ { T_UINT, "id" } });
    KFDBFileImpl file(0, 0, schema, "S");
    // The size claims 100 bytes, so it is the null pointer that must be noticed, and before any
    // header byte is read. The code is the internal error, not the format error that damaged data
    // gets.
    EXPECT_EQ(KFDB_ERR_INTERNAL, file.OpenFromMemory(nullptr, 100));
    EXPECT_EQ(KFDB_ERR_INTERNAL, KFDBFileImpl::CheckFormat(nullptr, 100, schema));

    // No records but a column name: a table with 0 records.
    TableBuilder noRecords;
    noRecords.Column(T_UINT, "id");
    ASSERT_EQ(KFDB_OK, Open(file, noRecords.Bytes()));
    EXPECT_EQ(0u, file.GetRecordsNum());
    EXPECT_EQ(nullptr, file.GetRecord(0u));
}

TEST(KFDBFileTest, ErrorTexts)
{
    // The codes are written as plain numbers so that renumbering the constants shows up here. The
    // texts are compared byte for byte, spelling included, and any code outside 1 to 8 falls back
    // to the last text.
    const std::pair<int, const char*> texts[] = {
        { 1, "Internal error!" },
        { 2, "Can't not find file info!" },
        { 3, "Can't not find field info!" },
        { 4, "Memery error!" },
        { 5, "Can't not find file!" },
        { 6, "File format error!" },
        { 7, "Validate fields error!" },
        { 8, "String block error!" },
        { 0, "Unknown error!" },
        { 9, "Unknown error!" },
        { -1, "Unknown error!" },
    };
    for (const auto& text : texts)
        EXPECT_STREQ(text.second, KFDBErrorText(text.first)) << text.first;
}

TEST(KFDBFileTest, FieldWidths)
{
    // Indexed by the numeric value of the type, from 0 to T_LPCSTR, which is 10. The order must
    // follow the enum, and a type added to it needs an entry here. A text column counts 4 bytes,
    // the size of its offset.
    const unsigned widths[] = { 1, 1, 2, 2, 4, 4, 4, 8, 8, 8, 4 };
    for (unsigned char type = 0; type <= T_LPCSTR; ++type)
        EXPECT_EQ(widths[type], KFDBFileImpl::GetFieldSizeByType(type)) << int(type);
    // 11 is the first value past the enum and 255 the largest an unsigned char holds. The log
    // capture is created inside the loop, so each value has to produce an assert line of its own.
    for (unsigned char type : { 11, 255 }) {
        LogCapture log;
        EXPECT_EQ(0u, KFDBFileImpl::GetFieldSizeByType(type));
        EXPECT_TRUE(HasAssertLine(log, "0", kPath));
    }
}

TEST(KFDBFileTest, NumberKeysCompareInTheColumnsOrder)
{
    struct Case {
        const char* name;
        const char* table;
        KFDB_FIELD_TYPE type;
        // Held in 64 bits so that one list type can carry both negative keys and unsigned keys
        // above INT32_MAX.
        std::vector<int64_t> keys; // ascending as the column type orders them
        std::vector<int64_t> absent;
    };
    const Case cases[] = {
        { "signed small", "IntKey", T_INT, { -5, 0, 7 }, { 3, -6, 8, -4, 1 } },
        { "signed full range", "IntKey", T_INT, { INT32_MIN, -1, 0, 1, INT32_MAX },
            { INT32_MIN + 1, 2, -2 } },
        { "unsigned full range", "UintKey", T_UINT, { 0, 1, 0x7FFFFFFF, 0x80000000, UINT32_MAX },
            { 2, 0x80000001, UINT32_MAX - 1 } },
        { "single record", "UintKey", T_UINT, { 42 }, { 41, 43 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Listed in reverse: the tool sorts them.
        std::string csv = "key,pos\n";
        // Testing before decrementing lets the unsigned index count down to 0 without wrapping:
        // three keys give 2, 1, 0. The index is stored in the pos column and later identifies the
        // record that was found.
        for (size_t i = c.keys.size(); i-- > 0;)
            csv += std::to_string(c.keys[i]) + "," + std::to_string(i) + "\n";
        const std::string bytes = ToolTable(c.table, csv);
        ASSERT_FALSE(bytes.empty());
        KFDBFileImpl file(0, 0, MakeFields({ { c.type, "key" }, { T_UCHAR, "pos" } }), "S");
        ASSERT_EQ(KFDB_OK, Open(file, bytes));
        ASSERT_EQ(c.keys.size(), file.GetRecordsNum());
        for (size_t i = 0; i < c.keys.size(); ++i) {
            // Lookups take the key's 32 bits whatever its sign, so -5 is passed as 0xFFFFFFFB. The
            // column type in the schema then decides whether those bits are ordered as signed or
            // unsigned.
            const uint32_t key = static_cast<uint32_t>(c.keys[i]);
            const void* record = file.GetRecord(key);
            ASSERT_NE(nullptr, record) << c.keys[i];
            EXPECT_EQ(key, CellU32(record, 0));
            // Byte 4 is pos, directly after the four-byte key. It equals the key's place in the
            // ascending list, so it proves that the record's other cell belongs to this key too.
            EXPECT_EQ(i, static_cast<const unsigned char*>(record)[4]);
        }
        for (int64_t key : c.absent)
            EXPECT_EQ(nullptr, file.GetRecord(static_cast<uint32_t>(key))) << key;
    }
}

TEST(KFDBFileTest, TextKeysCompareByteWise)
{
    // strcmp order: bytes as unsigned, so the GBK lead byte sorts after ASCII.
    // UTF-8 "你好" leads with E4, after every ASCII byte.
    const std::vector<std::string> keys = { "Apple", "apple", "apples", "b", "\xE4\xBD\xA0\xE5\xA5\xBD" };
    std::string csv = "file,plist\n";
    for (size_t i = keys.size(); i-- > 0;)
        csv += keys[i] + "," + keys[i] + ".plist\n";
    const std::string bytes = ToolTable("SpriteMap", csv);
    ASSERT_FALSE(bytes.empty());
    KFDBFileImpl file(1, 0, MakeFields({ { T_LPCSTR, "file" }, { T_LPCSTR, "plist" } }), "FDB_SPRITE_MAP");
    ASSERT_EQ(KFDB_OK, Open(file, bytes));
    ASSERT_EQ(keys.size(), file.GetRecordsNum());
    for (const std::string& key : keys) {
        const char* record = static_cast<const char*>(file.GetRecord(StringT(key)));
        ASSERT_NE(nullptr, record) << key;
        EXPECT_EQ(key, file.GetCellText(record));
        EXPECT_EQ(key + ".plist", file.GetCellText(record + 4));
    }
    LogCapture log;
    // Each absent key is close to a stored one: "appl" and the lone lead byte are prefixes of
    // stored keys, and "APPLE" differs only in case. A comparison that stops at the shorter length
    // or ignores case would find a record here.
    for (const char* absent : { "APPLE", "appl", "c", "\xE4" })
        EXPECT_EQ(nullptr, file.GetRecord(StringT(absent))) << absent;
    EXPECT_EQ(nullptr, file.GetRecord(StringT()));
    // A key that is merely absent is an ordinary answer and leaves no log line. Only a key of the
    // wrong kind does, as the next test shows.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(KFDBFileTest, KeyOfTheWrongKindIsRefused)
{
    // The guard is expected as the source text of the condition, spaces included. Reformatting
    // that condition in the reader changes the logged line and has to be repeated here.
    const std::string numberGuard
        = "m_nIndexField >= 0 && (T_INT == m_vecFields[0].eType || T_UINT == m_vecFields[0].eType )";
    const std::string textGuard = "m_nIndexField >= 0 && (T_LPCSTR == m_vecFields[0].eType)";
    struct Table {
        std::string bytes;
        std::vector<KFDB_FIELD> fields;
    };
    const Table numbers = { ToolTable("UintKey", "key,pos\n1,0\n2,1\n"),
        MakeFields({ { T_UINT, "key" }, { T_UCHAR, "pos" } }) };
    const Table texts = { ToolTable("SpriteMap", "file,plist\na,b\n"),
        MakeFields({ { T_LPCSTR, "file" }, { T_LPCSTR, "plist" } }) };

    struct Case {
        const char* name;
        const Table* table;
        // -1 stands for a table without an index column. Such a table still opens and can be read
        // by position; only the lookup by key is refused.
        int indexField;
        bool textKey;
        std::string guard;
    };
    const Case cases[] = {
        { "text key on a T_UINT table", &numbers, 0, true, textGuard },
        { "number key on a text table", &texts, 0, false, numberGuard },
        { "number key without index column", &numbers, -1, false, numberGuard },
        { "text key without index column", &texts, -1, true, textGuard },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KFDBFileImpl file(0, c.indexField, c.table->fields, "S");
        ASSERT_EQ(KFDB_OK, Open(file, c.table->bytes));
        LogCapture log;
        EXPECT_EQ(nullptr, c.textKey ? file.GetRecord(StringT("a")) : file.GetRecord(1u));
        EXPECT_TRUE(HasCheckLine(log, c.guard, kPath));
        // Exactly one line means that the failed guard ends the lookup. If the search went on, it
        // would compare a key of one kind with cells of another.
        EXPECT_EQ(1u, log.Lines().size());
    }
    // The same keys on the right tables find their records.
    KFDBFileImpl numberFile(0, 0, numbers.fields, "S");
    ASSERT_EQ(KFDB_OK, Open(numberFile, numbers.bytes));
    EXPECT_EQ(numberFile.GetRecordByIdx(0), numberFile.GetRecord(1u));
    KFDBFileImpl textFile(0, 0, texts.fields, "S");
    ASSERT_EQ(KFDB_OK, Open(textFile, texts.bytes));
    EXPECT_EQ(textFile.GetRecordByIdx(0), textFile.GetRecord(StringT("a")));
}

TEST(KFDBFileTest, SearchOnAnUnsearchableColumnAssertsAndMatches)
{
    TableBuilder table;
    table.Column(T_UCHAR, "flag").Record().U8(1).Record().U8(2);
    KFDBFileImpl file(0, 0, table.Fields(), "S");
    ASSERT_EQ(KFDB_OK, Open(file, table.Bytes()));
    LogCapture log;
    // No record holds 200, yet one is returned: a column type the search cannot compare logs an
    // assert and counts as equal, so the first probe matches. GetDataRecord takes a raw key
    // pointer, which lets this search start on a T_UCHAR column.
    const uint32_t key = 200;
    EXPECT_NE(nullptr, file.GetDataRecord(&key));
    EXPECT_TRUE(HasAssertLine(log, "0", kPath));
}

// The plain bisection on the first column, probe by probe, stopping at the
// first record that matches: the answer any table gives, sorted or not.
const void* BisectionAnswer(const KFDBFileImpl& file, uint32_t key, bool isSigned)
{
    // The candidates are the records from low up to but not including high, so an empty table
    // skips the loop and answers null. Each miss leaves middle out of the range, which guarantees
    // that the loop ends.
    unsigned low = 0;
    unsigned high = file.GetRecordsNum();
    while (low < high) {
        const unsigned middle = low + (high - low) / 2;
        const void* record = file.GetRecordByIdx(middle);
        const uint32_t have = CellU32(record, 0);
        if (have == key)
            return record;
        // The two orders part at the top bit: 0xFFFFFFFF comes before 1 as a signed number and
        // after it as an unsigned one.
        const bool before = isSigned ? static_cast<int32_t>(key) < static_cast<int32_t>(have) : key < have;
        if (before)
            high = middle;
        else
            low = middle + 1;
    }
    return nullptr;
}

// Number keys in the given order, each with a name.
TableBuilder KeyedTable(KFDB_FIELD_TYPE type, const std::vector<uint32_t>& keys)
{
    TableBuilder table;
    table.Column(type, "key").Column(T_LPCSTR, "name");
    // The order is kept as given, whereas the table tool would sort the rows. That is why the
    // unsorted tables are made with the builder.
    for (uint32_t key : keys)
        table.Record().U32(key).Text("n" + std::to_string(key));
    return table;
}

// 80,000 keyed records (640,000 bytes of them) make a file longer than one
// piece of a read from disk, so what is checked as it arrives spans pieces.
constexpr uint32_t kSpanning = 80000;

std::vector<uint32_t> Ascending(uint32_t count)
{
    std::vector<uint32_t> keys;
    // Keys are the odd numbers 1, 3, 5 and so on, so the numbers directly below and above a key
    // are even and absent.
    for (uint32_t i = 0; i < count; ++i)
        keys.push_back(i * 2 + 1);
    return keys;
}

struct KeyOrderCase {
    const char* name;
    KFDB_FIELD_TYPE type;
    std::vector<uint32_t> keys;
};

std::vector<KeyOrderCase> KeyOrderCases()
{
    std::vector<uint32_t> swappedLate = Ascending(kSpanning);
    // Exchanges the keys 159981 and 159983, near the end of the file. All pieces before the last
    // one are in order, so a verdict on the sorting reached before the final piece would be wrong.
    std::swap(swappedLate[kSpanning - 10], swappedLate[kSpanning - 9]);
    std::vector<uint32_t> repeatedLate = Ascending(kSpanning);
    // Key 140001 becomes a second 139999. The order still never falls, so only a check for
    // strictly rising keys can tell this table from one with unique keys.
    repeatedLate[70000] = repeatedLate[69999];
    // In an unsorted table a stored key can be out of reach. For 5, 1, 9, 3, 7 the search for 5
    // probes 9, then 1, and ends with nothing. Likewise 0xFFFFFFFF, 1, 5 read as unsigned probes
    // 1, then 5, and misses the first record. A faster lookup has to give the same misses.
    return {
        { "ascending", T_UINT, Ascending(kSpanning) },
        { "two keys swapped in the last piece", T_UINT, swappedLate },
        { "one key repeated in a later piece", T_UINT, repeatedLate },
        { "all keys equal", T_UINT, std::vector<uint32_t>(7, 2) },
        { "a run of equal keys", T_UINT, { 1, 2, 2, 2, 2, 2, 9 } },
        { "unsorted", T_UINT, { 5, 1, 9, 3, 7 } },
        { "signed ascending, unsigned not", T_INT, { 0xFFFFFFFF, 1, 5 } },
        { "signed order read as unsigned", T_UINT, { 0xFFFFFFFF, 1, 5 } },
    };
}

// Every key of the table, and the numbers between and around them, answer as
// the plain bisection does.
void ExpectBisectionAnswers(const KFDBFileImpl& file, const KeyOrderCase& c)
{
    ASSERT_EQ(c.keys.size(), file.GetRecordsNum());
    for (uint32_t key : c.keys) {
        // Records are compared by address, so with repeated keys the very same duplicate must be
        // returned, not just one with an equal key. Beside key 0xFFFFFFFF the upper neighbour
        // wraps to 0, which is a valid probe like any other.
        for (uint32_t probe : { key - 1, key, key + 1 })
            ASSERT_EQ(BisectionAnswer(file, probe, c.type == T_INT), file.GetRecord(probe)) << probe;
    }
}

TEST(KFDBFileTest, KeysInAnyOrderAnswerAsTheBisection)
{
    for (const KeyOrderCase& c : KeyOrderCases()) {
        SCOPED_TRACE(c.name);
        const TableBuilder table = KeyedTable(c.type, c.keys);
        KFDBFileImpl file(0, 0, table.Fields(), "S");
        ASSERT_EQ(KFDB_OK, Open(file, table.Bytes()));
        ExpectBisectionAnswers(file, c);
    }
    // The bisection's first probe of a run of equal keys is the middle record.
    const TableBuilder run = KeyedTable(T_UINT, { 1, 2, 2, 2, 2, 2, 9 });
    KFDBFileImpl file(0, 0, run.Fields(), "S");
    ASSERT_EQ(KFDB_OK, Open(file, run.Bytes()));
    EXPECT_EQ(file.GetRecordByIdx(3), file.GetRecord(2u));
}

TEST(KFDBFileTest, EveryTextColumnIsChecked)
{
    // Three text columns; a bad cell in any of them, in any record, refuses the table.
    for (unsigned column = 0; column < 3; ++column) {
        // The first, a middle and the last of the ten records; with the three columns this makes
        // nine tables, each with a single bad cell.
        for (unsigned bad : { 0u, 4u, 9u }) {
            SCOPED_TRACE(std::to_string(column) + " " + std::to_string(bad));
            TableBuilder table;
            table.Column(T_UINT, "id").Column(T_LPCSTR, "a").Column(T_LPCSTR, "b").Column(T_LPCSTR, "c");
            for (unsigned i = 0; i < 10; ++i) {
                table.Record().U32(i);
                for (unsigned c = 0; c < 3; ++c) {
                    if (c == column && i == bad)
                        table.U32(UINT32_MAX);
                    else
                        table.Text("t");
                }
            }
            KFDBFileImpl file(0, 0, table.Fields(), "S");
            EXPECT_EQ(KFDB_ERR_STRING_BLOCK, Open(file, table.Bytes()));
            ExpectEmpty(file);
        }
    }
}

// A resource folder whose db package holds "db/Packed.sql"; tables can also be
// written loose into the resource folder.
class KFDBFileDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The assertions stop the set-up when the tool or the mount fails, and the test body is
        // then not run. The package entry has no leading slash, while the reader is given
        // "/db/Packed.sql".
        const std::string items = ToolTable("Items", kItemsCsv);
        ASSERT_FALSE(items.empty());
        ASSERT_TRUE(m_res.Mount("db.pak", { { "db/Packed.sql", items } }));
    }

    std::string Res(const std::string& relative = "") const { return m_res.Res(relative); }

    MountedRes m_res;
};

TEST_F(KFDBFileDiskTest, OpensPackagedAndLooseFiles)
{
    // Declared outside the inner block so that it outlives the reader and can still count after
    // the reader's destructor has run.
    LeakScope tracked;
    {
        KFDBFileImpl file(2, 0, ItemFields(), "FDB_ITEM");
        ASSERT_EQ(KFDB_OK, file.OpenFromFile("/db/Packed.sql"));
        EXPECT_EQ(3u, file.GetRecordsNum());
        EXPECT_EQ(file.GetRecordByIdx(2), file.GetRecord(30u));

        const std::string loose = ToolTable("Items", kItemsCsv + std::string("40,bow,3\n"));
        ASSERT_TRUE(WriteFiles(Res(), { { "db/Loose.sql", loose } }));
        ASSERT_EQ(KFDB_OK, file.OpenFromFile("/db/Loose.sql"));
        EXPECT_EQ(4u, file.GetRecordsNum());
        EXPECT_STREQ("bow", file.GetCellText(static_cast<const char*>(file.GetRecord(40u)) + 4));
        // Two tables were opened through one reader but only one allocation is live, so the second
        // open released the first table's memory.
        EXPECT_EQ(1u, tracked.LiveFrom(kPath));
    }
    EXPECT_EQ(0u, tracked.LiveFrom(kPath));
}

TEST_F(KFDBFileDiskTest, FilesFromDiskAnswerAsFromMemory)
{
    for (const KeyOrderCase& c : KeyOrderCases()) {
        SCOPED_TRACE(c.name);
        const TableBuilder table = KeyedTable(c.type, c.keys);
        // The same path is overwritten for each case, so every open must read the disk again;
        // contents kept from the previous case would give the wrong records.
        ASSERT_TRUE(WriteFiles(Res(), { { "db/Keys.sql", table.Bytes() } }));
        KFDBFileImpl file(0, 0, table.Fields(), "S");
        ASSERT_EQ(KFDB_OK, file.OpenFromFile("/db/Keys.sql"));
        ExpectBisectionAnswers(file, c);
        // The last record's name is looked up because its text was added last, at the far end of
        // the string block. In the long tables it arrives well after the first piece.
        const char* last = static_cast<const char*>(file.GetRecordByIdx(file.GetRecordsNum() - 1));
        EXPECT_EQ("n" + std::to_string(c.keys.back()), file.GetCellText(last + 4));
    }
}

TEST_F(KFDBFileDiskTest, BadTextCellInTheLastPieceOfAFile)
{
    LeakScope tracked;
    TableBuilder table = KeyedTable(T_UINT, Ascending(kSpanning));
    // Key 160001 follows 159999, so the order stays intact and the text offset is the only thing
    // wrong. The bad cell sits in the very last record, after all the others have been accepted.
    table.Record().U32(kSpanning * 2 + 1).U32(UINT32_MAX);
    ASSERT_TRUE(WriteFiles(Res(), { { "db/Bad.sql", table.Bytes() } }));
    {
        KFDBFileImpl file(0, 0, table.Fields(), "S");
        EXPECT_EQ(KFDB_ERR_STRING_BLOCK, file.OpenFromFile("/db/Bad.sql"));
        ExpectEmpty(file);
        // Counted while the reader still exists: the failed open has to free the memory itself and
        // not leave it to the destructor.
        EXPECT_EQ(0u, tracked.LiveFrom(kPath));
    }
}

TEST_F(KFDBFileDiskTest, UnreadableFiles)
{
    // An empty file counts as no file. The other one has 14 bytes, fewer than the 32 of a header,
    // and is a format error because it could be read.
    ASSERT_TRUE(WriteFiles(Res(), { { "db/Empty.sql", "" }, { "db/Bad.sql", "COPYRIGHT@SQL1" } }));
    const std::pair<const char*, int> cases[] = {
        { "/db/Missing.sql", KFDB_ERR_NO_FILE },
        { "/db/Empty.sql", KFDB_ERR_NO_FILE },
        { "", KFDB_ERR_NO_FILE },
        { "/db/Bad.sql", KFDB_ERR_FORMAT },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        KFDBFileImpl file(0, 0, ItemFields(), "FDB_ITEM");
        // Opening a good table first shows that each kind of failure also discards what the reader
        // held before.
        ASSERT_EQ(KFDB_OK, file.OpenFromFile("/db/Packed.sql"));
        EXPECT_EQ(c.second, file.OpenFromFile(c.first));
        ExpectEmpty(file);
    }
    KFDBFileImpl file(0, 0, ItemFields(), "FDB_ITEM");
    LogCapture log;
    // A null name is a caller's mistake and is logged with the internal error code; the empty name
    // above is just a file that is not found.
    EXPECT_EQ(KFDB_ERR_INTERNAL, file.OpenFromFile(nullptr));
    EXPECT_TRUE(HasCheckLine(log, "lpszFileName", kPath));
}

TEST_F(KFDBFileDiskTest, ReloadReadsThePathAgain)
{
    const std::string loose = Res("db/Items.sql");
    ASSERT_TRUE(WriteFiles(Res(), { { "db/Items.sql", ToolTable("Items", kItemsCsv) } }));
    KFDBFileImpl file(0, 0, ItemFields(), "FDB_ITEM");
    ASSERT_EQ(KFDB_OK, file.OpenFromFile("/db/Items.sql"));
    EXPECT_EQ(3u, file.GetRecordsNum());

    ASSERT_TRUE(WriteFiles(
        Res(), { { "db/Items.sql", ToolTable("Items", kItemsCsv + std::string("50,helm,0\n")) } }));
    EXPECT_EQ(KFDB_OK, file.Reload());
    EXPECT_EQ(4u, file.GetRecordsNum());
    EXPECT_NE(nullptr, file.GetRecord(50u));

    // Removal needs the real path in the resource folder, while the reader remembers the name it
    // was opened with, "/db/Items.sql".
    ASSERT_EQ(0, std::remove(loose.c_str()));
    // A failed reload does not fall back to the four records loaded before: the table is empty
    // afterwards, and key 10, present until now, is no longer found.
    EXPECT_EQ(KFDB_ERR_NO_FILE, file.Reload());
    ExpectEmpty(file);
    EXPECT_EQ(nullptr, file.GetRecord(10u));

    KFDBFileImpl never(0, 0, ItemFields(), "FDB_ITEM");
    // A reader that has not opened a file has no path to read again, and it answers with the same
    // code as for a missing file.
    EXPECT_EQ(KFDB_ERR_NO_FILE, never.Reload());
}

} // namespace
