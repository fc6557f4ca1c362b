// qotable through the real binary: build, dump, check and argument handling.

#include "KFDBFileImpl.h"
#include "KFDBSystemImpl.h"
#include "QoFileAccess.h"
#include "QoTableFixture.h"
#include "TempDir.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Schemas for the tests, declared the way a game's EnvConfig does.
const char kEnvConfig[] = R"(
local f = GetFdbInfoFinder()
local function declare(struct, file, columns)
  local s = KFDBInfoFinderImpl.FILE_STRUCT:new_local()
  for _, c in ipairs(columns) do f:AddField(s, c[1], c[2], c[3] or false, c[4] or 0, c[5] or 0) end
  f:AddStruct(struct, s)
  f:AddFile(file, file, struct)
end
declare("FDB_ALL", "All", {{T_INT, "key", true}, {T_CHAR, "c"}, {T_UCHAR, "uc"}, {T_SHORT, "s"},
  {T_USHORT, "us"}, {T_UINT, "u"}, {T_FLOAT, "f"}, {T_DOUBLE, "d"}, {T_INT64, "i64"},
  {T_UINT64, "u64"}, {T_LPCSTR, "t"}})
declare("FDB_INT", "IntKey", {{T_INT, "id", true}, {T_LPCSTR, "v"}})
declare("FDB_UINT", "UintKey", {{T_UINT, "id", true}, {T_LPCSTR, "v"}})
declare("FDB_TEXT", "TextKey", {{T_LPCSTR, "id", true}, {T_INT, "v"}})
declare("FDB_PLAIN", "Plain", {{T_UINT, "a"}, {T_LPCSTR, "b"}})
declare("FDB_LIMITED", "Limited", {{T_UINT, "id", true}, {T_SHORT, "lvl", false, 1, 99},
  {T_FLOAT, "f", false, -1, 1}, {T_UINT, "u", false, 10, 20}})
)";

// Gives each test its own folder with the schema scripts in it and runs the real qotable there.
// Build writes CSV text to m_csv and compiles it to m_out; Dump turns a table file back into text.
// Build always uses the same two paths, so a second successful Build replaces the first result,
// and tests that need the old bytes read them out first.
class QoTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs without its
        // schema.
        ASSERT_TRUE(WriteFiles(
            m_scripts, { { "script/EnvConfig.lua", kEnvConfig }, { "script/GameConfig.lua", "" } }));
    }

    // Runs build on `csv` text into m_out.
    ProgramRun Build(const std::string& table, const std::string& csv)
    {
        // A failed write is recorded but does not stop the helper, because ASSERT cannot be used
        // in a function that returns a value.
        EXPECT_TRUE(WriteFileText(m_csv, csv));
        return RunQoTable({ "build", "--scripts", m_scripts, "--table", table, m_csv, m_out });
    }
    // Passes no schema, so the column names and types in the output come from the file itself.
    ProgramRun Dump(const std::string& file) { return RunQoTable({ "dump", file }); }

    // Must stay declared before the paths below: members are initialised in declaration order, and
    // those are built from it.
    TempDir m_tmp;
    const std::string m_scripts = m_tmp / "scripts";
    const std::string m_csv = m_tmp / "in.csv";
    const std::string m_out = m_tmp / "out.sql";
};

// Reads four bytes in the host's byte order. memcpy is needed because the column descriptors put
// words at odd offsets such as 33. The caller must make sure that offset + 4 lies within the
// string.
uint32_t U32At(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

TEST_F(QoTable, BuildAndDumpRoundTripEveryTypeAndAwkwardTexts)
{
    // Holds the limits of the integer types, the smallest positive float and double (1e-45 and
    // 5e-324), a blank line, CRLF line ends, and a quoted cell with a comma, quotes and a line
    // break.
    const std::string csv
        = "key,c,uc,s,us,u,f,d,i64,u64,t\r\n"
          "2147483647,127,255,32767,65535,4294967295,0.1,0.1,9223372036854775807,18446744073709551615,"
          "\"comma, \"\"quote\"\"\r\nand newline\"\r\n"
          "\r\n"
          "-2147483648,-128,0,-32768,0,0,-3.4e+38,-1e+300,-9223372036854775808,0,h\xC3\xA9llo "
          "\xE4\xB8\x96\xE7\x95\x8C\r\n"
          "0,0,1,2,3,4,1e-45,5e-324,0,1,\"\"\r\n";
    const ProgramRun built = Build("All", csv);
    ASSERT_EQ(built.status, 0) << built.err;
    // The rows come back sorted by signed key, the header gains the types and the line ends become
    // LF. The CRLF inside the quoted cell is content and survives, while the quoted empty text
    // returns as an empty cell.
    const std::string expected
        = "key:T_INT,c:T_CHAR,uc:T_UCHAR,s:T_SHORT,us:T_USHORT,u:T_UINT,f:T_FLOAT,d:T_DOUBLE,i64:T_INT64,"
          "u64:T_UINT64,t:T_LPCSTR\n"
          "-2147483648,-128,0,-32768,0,0,-3.4e+38,-1e+300,-9223372036854775808,0,h\xC3\xA9llo "
          "\xE4\xB8\x96\xE7\x95\x8C\n"
          "0,0,1,2,3,4,1e-45,5e-324,0,1,\n"
          "2147483647,127,255,32767,65535,4294967295,0.1,0.1,9223372036854775807,18446744073709551615,"
          "\"comma, \"\"quote\"\"\r\nand newline\"\n";
    const ProgramRun dumped = Dump(m_out);
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_EQ(dumped.out, expected);

    // The dump is itself valid input and gives the same file back.
    const std::string first = ReadFileText(m_out);
    // The typed header and the sorted rows go in this time, and the result must match byte for
    // byte, so neither may influence what is stored.
    const ProgramRun rebuilt = Build("All", dumped.out);
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
    EXPECT_EQ(ReadFileText(m_out), first);
}

TEST_F(QoTable, FileHasTheReaderLayoutAndSharesIdenticalTexts)
{
    // The keys are given out of order; the record checks below count on a.png, b.png, plist.
    ASSERT_TRUE(BuildTable("file,plist\nb.png,p.plist\na.png,p.plist\nplist,c.plist\n", m_out, "SpriteMap"));
    const std::string bytes = ReadFileText(m_out);
    // U32At does not check its range, so the 32-byte header must be there before its words are
    // read.
    ASSERT_GE(bytes.size(), 32u);
    // The length of 15 brings the NUL after the signature into the comparison.
    EXPECT_EQ(std::string(bytes.data(), 15), std::string("COPYRIGHT@SQL1\0", 15));
    EXPECT_EQ(U32At(bytes, 16), 0x01332C02u);
    // Two columns, then three records in the next word.
    EXPECT_EQ(U32At(bytes, 20), 2u);
    EXPECT_EQ(U32At(bytes, 24), 3u);
    // Names and texts, each once: the column name "plist" doubles as a key.
    const char kStrings[] = "file\0plist\0a.png\0p.plist\0b.png\0c.plist";
    // sizeof counts the NUL the compiler adds after the last text, so the block is 39 bytes. The
    // texts start at 0, 5, 11, 17, 25 and 31.
    const std::string strings(kStrings, sizeof(kStrings));
    EXPECT_EQ(U32At(bytes, 28), strings.size());
    // 32 bytes of header, 5 per column (a type byte and a 4-byte name offset), 8 per record (two
    // 4-byte text offsets) and the strings: 32 + 10 + 24 + 39 = 105.
    ASSERT_EQ(bytes.size(), 32 + 5 * 2 + 3 * 8 + strings.size());
    EXPECT_EQ(bytes.substr(bytes.size() - strings.size()), strings);
    const size_t records = 32 + 10;
    // The first column's descriptor is at 32 with its name offset at 33. The second starts at 37,
    // so its name offset is at 38 and points to "plist" at 5.
    EXPECT_EQ(bytes[32], T_LPCSTR);
    EXPECT_EQ(U32At(bytes, 33), 0u);
    EXPECT_EQ(U32At(bytes, 38), 5u);
    // Offsets +4 and +12 are the second cells of records 0 and 1; both must refer to the single
    // "p.plist".
    EXPECT_EQ(U32At(bytes, records + 4), U32At(bytes, records + 12)) << "p.plist stored once";
    EXPECT_EQ(U32At(bytes, records + 16), 5u) << "key 'plist' shares the column name";

    // The runtime's reader opens it and finds every key.
    std::vector<KFDB_FIELD> fields(2);
    // The reader gets its column list from the caller, so types, names and order are repeated here
    // as they stand in the CSV header.
    fields[0].eType = T_LPCSTR;
    fields[0].strName = "file";
    fields[1].eType = T_LPCSTR;
    fields[1].strName = "plist";
    KFDBFileImpl reader(1, 0, fields, "FDB_SPRITE_MAP");
    ASSERT_EQ(reader.OpenFromMemory(bytes.data(), static_cast<unsigned>(bytes.size())), KFDB_OK);
    const struct {
        const char* key;
        const char* plist;
    } keys[] = { { "a.png", "p.plist" }, { "b.png", "p.plist" }, { "plist", "c.plist" } };
    for (const auto& k : keys) {
        const void* record = reader.GetRecord(StringT(k.key));
        ASSERT_NE(record, nullptr) << k.key;
        // The record holds an offset, not the text. GetCellText resolves it in the string block,
        // and offsetof picks the cell, so this also ties the file's record layout to the struct.
        EXPECT_STREQ(reader.GetCellText(KFDBFieldAt(record, offsetof(FDB_SPRITE_MAP, plist))), k.plist)
            << k.key;
    }
}

TEST_F(QoTable, KeyedTablesAreSortedInTheReadersOrderOthersKeepTheirs)
{
    // The inputs separate orders that are easily confused. Signed keys put -2147483648 first;
    // unsigned ones put 2147483648 after 10. Text compares by unsigned bytes: B (42) before a
    // (61), ab between a and b, and the two-byte letter starting with C3 last. Plain has no key,
    // so its rows keep their order and may repeat a value.
    const struct {
        const char* table;
        const char* csv;
        const char* dump;
    } cases[] = {
        { "IntKey", "id,v\n7,a\n-5,b\n2147483647,c\n0,d\n-2147483648,e\n",
            "id:T_INT,v:T_LPCSTR\n-2147483648,e\n-5,b\n0,d\n7,a\n2147483647,c\n" },
        { "UintKey", "id,v\n4294967295,a\n10,b\n0,c\n2147483648,d\n",
            "id:T_UINT,v:T_LPCSTR\n0,c\n10,b\n2147483648,d\n4294967295,a\n" },
        { "TextKey", "id,v\nb,1\n\xC3\xA4,2\nB,3\na,4\nab,5\n",
            "id:T_LPCSTR,v:T_INT\nB,3\na,4\nab,5\nb,1\n\xC3\xA4,2\n" },
        { "Plain", "a,b\n3,x\n1,y\n3,z\n", "a:T_UINT,b:T_LPCSTR\n3,x\n1,y\n3,z\n" },
    };
    for (const auto& c : cases) {
        const ProgramRun built = Build(c.table, c.csv);
        ASSERT_EQ(built.status, 0) << c.table << ": " << built.err;
        EXPECT_EQ(Dump(m_out).out, c.dump) << c.table;
        // The dump shows the order; check then confirms that the reader accepts it under the same
        // schema.
        const ProgramRun checked = RunQoTable({ "check", m_out, "--scripts", m_scripts, "--table", c.table });
        EXPECT_EQ(checked.status, 0) << c.table << ": " << checked.err;
    }
}

TEST_F(QoTable, BadValuesNameRowColumnAndValue)
{
    // Row numbers count the header as row 1, so the first data row is row 2. Byte positions in
    // texts count from 1, so the FF after 'a' is at byte 2. 1e39 is an ordinary double but too
    // large for a float. The TextKey case shows that duplicates are found when not adjacent and
    // are reported by their place in the CSV, not in the sorted table.
    const struct {
        const char* table;
        const char* row;
        const char* message;
    } cases[] = {
        { "All", "1,128,0,0,0,0,0,0,0,0,x",
            "row 2, column c: value '128': out of range for T_CHAR (-128 to 127)" },
        { "All", "1,0,-1,0,0,0,0,0,0,0,x",
            "row 2, column uc: value '-1': negative value for an unsigned column" },
        { "All", "1,0,0,0,65536,0,0,0,0,0,x", "row 2, column us: value '65536': out of range for T_USHORT" },
        { "All", "2147483648,0,0,0,0,0,0,0,0,0,x",
            "row 2, column key: value '2147483648': out of range for T_INT" },
        { "All", "1,0,0,0,0,0,0,0,0,18446744073709551616,x",
            "row 2, column u64: value '18446744073709551616': out" },
        { "All", "1,0,0,0,0,1.0,0,0,0,0,x", "row 2, column u: value '1.0': not an integer" },
        { "All", "1,0,0, 5,0,0,0,0,0,0,x", "row 2, column s: value ' 5': not an integer" },
        { "All", "1,0,0,0,0,0,,0,0,0,x", "row 2, column f: value '': not a number" },
        { "All", "1,0,0,0,0,0,1.5x,0,0,0,x", "row 2, column f: value '1.5x': not a number" },
        { "All", "1,0,0,0,0,0,1e39,0,0,0,x", "row 2, column f: value '1e39': not a finite T_FLOAT" },
        { "All", "1,0,0,0,0,0,0,nan,0,0,x", "row 2, column d: value 'nan': not a finite T_DOUBLE" },
        { "All", "1,0,0,0,0,0,0,0,0,0,\"a\xFF\"",
            "row 2, column t: value 'a\xFF': not valid UTF-8 at byte 2" },
        { "All", "1,0,0,0,0,0,0,0,0,0,\"\xC0\xAF\"",
            "column t: value '\xC0\xAF': not valid UTF-8 at byte 1" },
        { "Limited", "1,0,0,10", "row 2, column lvl: value '0': outside the limits 1 to 99" },
        { "Limited", "1,100,0,10", "row 2, column lvl: value '100': outside the limits 1 to 99" },
        { "Limited", "1,5,1.5,10", "row 2, column f: value '1.5': outside the limits -1 to 1" },
        { "Limited", "1,5,0,21", "row 2, column u: value '21': outside the limits 10 to 20" },
        { "UintKey", "1,a\n1,b", "row 3, column id: value '1': duplicate key, also in row 2" },
        { "TextKey", "k,1\nj,2\nk,3", "row 4, column id: value 'k': duplicate key, also in row 2" },
        { "UintKey", "1,a,b", "row 2: 3 cells; the table has 2 columns" },
        { "UintKey", "1,a\"b", "row 2, cell 2: quote inside an unquoted cell" },
        { "UintKey", "1,\"a\"b", "row 2, cell 2: text after the closing quote" },
        { "UintKey", "1,\"a\n2,b", "row 2, cell 2: quoted cell is never closed" },
    };
    // One header per column set; TextKey and UintKey share the last. A new case for another table
    // needs its header added to the choice in the loop.
    const std::string headers[] = { "key,c,uc,s,us,u,f,d,i64,u64,t", "id,lvl,f,u", "id,v" };
    for (const auto& c : cases) {
        const std::string table = c.table;
        const std::string& header
            = table == "All" ? headers[0] : (table == "Limited" ? headers[1] : headers[2]);
        const ProgramRun run = Build(table, header + "\n" + c.row + "\n");
        EXPECT_EQ(run.status, 1) << c.row;
        // Looks for a part of the message, so the table can leave out what surrounds it.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.row << "\n" << run.err;
        // Holds because no build in this test succeeds. A good build before this point would leave
        // m_out behind and break the check.
        EXPECT_FALSE(std::filesystem::exists(m_out)) << c.row;
    }
    // A text cell ends at its first NUL, so one inside a value is refused.
    const ProgramRun nul = Build("UintKey", std::string("id,v\n1,a\0b\n", 11));
    EXPECT_EQ(nul.status, 1);
    // The message spells the NUL as \x00, so the value can be read in full. The input is built
    // with its length, 11, since a plain C string would end at the NUL.
    EXPECT_NE(nul.err.find("row 2, column v: value 'a\\x00b': contains a NUL byte"), std::string::npos)
        << nul.err;
}

TEST_F(QoTable, HeaderMustNameTheColumnsInOrder)
{
    // Names must match in letter case, number and order. The swapped pair expects two messages
    // from one run, so checking goes on after the first difference.
    const struct {
        const char* header;
        std::vector<const char*> messages;
    } cases[] = {
        { "id,lvl,F,u", { "header column 3 'F' differs from the table's column 'f'" } },
        { "id,f,lvl,u", { "column 2 'f' differs from the table's column 'lvl'", "column 3 'lvl' differs" } },
        { "id,lvl,f", { "header has 3 columns; the table has 4: id, lvl, f, u" } },
        { "id:T_INT,lvl,f,u", { "header column 1 'id:T_INT': the table's column id is T_UINT" } },
        { "id,lvl,f,u,x", { "header has 5 columns; the table has 4" } },
    };
    for (const auto& c : cases) {
        // The data row is valid for the table throughout, so a failure comes from the header.
        const ProgramRun run = Build("Limited", std::string(c.header) + "\n1,5,0,10\n");
        EXPECT_EQ(run.status, 1) << c.header;
        for (const char* message : c.messages)
            EXPECT_NE(run.err.find(message), std::string::npos) << c.header << "\n" << run.err;
    }
    // Types may be given for some columns and left out for others. The row also shows that a lower
    // limit is itself allowed: u is 10 with limits 10 to 20.
    EXPECT_EQ(Build("Limited", "id:T_UINT,lvl:T_SHORT,f,u\n1,5,0,10\n").status, 0);
    EXPECT_NE(Build("Limited", "").err.find("no header row"), std::string::npos);
    const ProgramRun unknown = Build("Missing", "a\n");
    EXPECT_EQ(unknown.status, 1);
    // The list of known tables starts with System and SpriteMap and goes on with those declared in
    // the test's EnvConfig, of which All is the first.
    EXPECT_NE(
        unknown.err.find("no table Missing in the schema (known: System, SpriteMap, All,"), std::string::npos)
        << unknown.err;
}

TEST_F(QoTable, FailedBuildLeavesThePreviousFileInPlace)
{
    ASSERT_EQ(Build("UintKey", "id,v\n1,a\n").status, 0);
    const std::string good = ReadFileText(m_out);
    // 'x' is not an integer, so the build fails on its data while a good file already stands at
    // the output path.
    EXPECT_EQ(Build("UintKey", "id,v\nx,a\n").status, 1);
    EXPECT_EQ(ReadFileText(m_out), good);
    // A leftover working file would be named out.sql. and something more. The finished out.sql has
    // no dot after it and does not match.
    for (const auto& entry : std::filesystem::directory_iterator(m_tmp.Path()))
        EXPECT_EQ(entry.path().filename().string().find("out.sql."), std::string::npos) << entry.path();
}

TEST_F(QoTable, SchemaFromAResourceFolderPackages)
{
    // The trailing slash is needed because file names are appended to this string directly.
    const std::string res = m_tmp / "res/";
    // data.ini names the packages, so the schema is reached through script.pak and not through
    // loose script files in the folder.
    ASSERT_TRUE(WriteFiles(res, { { "ini/data.ini", "script.pak\n" } }));
    ASSERT_TRUE(MakePackage(res + "script.pak", m_scripts, { "script" }));
    ASSERT_TRUE(BuildTableRes("id,v\n2,b\n1,a\n", m_out, "UintKey", res));
    EXPECT_EQ(Dump(m_out).out, "id:T_UINT,v:T_LPCSTR\n1,a\n2,b\n");
    // Check takes its schema from the same resource folder, so --res is covered for both commands.
    const ProgramRun checked = RunQoTable({ "check", m_out, "--res", res, "--table", "UintKey" });
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(checked.out.find("ok, 2 records"), std::string::npos);
}

// The README's path: CSV, qotable build, db/Name.sql, qopack create db.pak,
// listed in ini/data.ini; then the runtime's database opens it at boot.
TEST_F(QoTable, ABuiltTableReachesTheDatabaseThroughItsPackage)
{
    // tree holds the sources that get packed and res what the runtime sees. The table lies loose
    // only in tree, so the database can find it only through db.pak.
    const std::string tree = m_tmp / "tree/";
    const std::string res = m_tmp / "res/";
    ASSERT_TRUE(
        WriteFiles(tree, { { "script/EnvConfig.lua", kEnvConfig }, { "script/GameConfig.lua", "" } }));
    ASSERT_TRUE(WriteFiles(res, { { "ini/data.ini", "script.pak db.pak\n" } }));
    // The db folder must exist before the table is built into it; WriteFiles has created just the
    // script folder. create_directories returns true only if it made something.
    ASSERT_TRUE(std::filesystem::create_directories(tree + "db"));
    ASSERT_TRUE(BuildTable("id,v\n20,twenty\n3,three\n", tree + "db/UintKey.sql", "UintKey", m_scripts));
    ASSERT_TRUE(MakePackage(res + "script.pak", tree, { "script" }));
    ASSERT_TRUE(MakePackage(res + "db.pak", tree, { "db" }));

    // The packages must be open before the database loads its tables, because both the schema
    // scripts and UintKey.sql are read from them.
    ASSERT_EQ(QoPackagesInit(res.c_str(), (res + "patch/").c_str()), 0u);
    ASSERT_TRUE(KFDBSystem::CreateInstance());
    KFDBSystemImpl* db = KFDBSystemImpl::GetSingleton();
    db->OpenAllDataFile(StringT(res));
    const int position = db->FileNameToIdx("UintKey");
    // A negative position means that the table is not known. Testing it first keeps it from
    // turning into a huge unsigned index.
    KFDBFileImpl* table = position >= 0 ? db->GetDataFile(static_cast<unsigned>(position)) : nullptr;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRecordsNum(), 2u);
    const struct {
        unsigned key;
        const char* text;
    } keys[] = { { 3, "three" }, { 20, "twenty" } };
    for (const auto& k : keys) {
        const auto* record = static_cast<const unsigned char*>(table->GetRecord(k.key));
        ASSERT_NE(record, nullptr) << k.key;
        // The key takes the first four bytes of the record, so the text cell is at +4.
        EXPECT_STREQ(table->GetCellText(record + 4), k.text);
    }
    // 4 lies between the stored keys 3 and 20, so the search must end without settling for a
    // neighbour.
    EXPECT_EQ(table->GetRecord(4u), nullptr);
    // Torn down in the reverse order of the setup: the database that read from the packages goes
    // first, then the packages.
    KFDBSystem::ReleaseInstance();
    QoPackagesClose(nullptr);
}

// A file damaged after a good build, and what check and dump say about it.
TEST_F(QoTable, CheckReportsTheReadersVerdict)
{
    ASSERT_EQ(Build("IntKey", "id,v\n1,one\n2,two\n").status, 0);
    const std::string good = ReadFileText(m_out);
    // Two columns of 5 bytes follow the header, so the records start at 42. Two records of 8 bytes
    // put the string block at 58.
    const size_t records = 32 + 10;
    const size_t strings = records + 2 * 8;
    std::string renamed = good;
    renamed[strings] = 'I'; // column "id" becomes "Id"
    std::string badText = good;
    // Sets the first record's text offset to 255, while the string block has just 13 bytes: id, v,
    // one and two with their NULs.
    badText.replace(records + 4, 4, std::string("\xFF\0\0\0", 4));
    std::string unsorted = good;
    // Both halves are copied from good, so the first replacement does not spoil the source of the
    // second. The keys then read 2, 1.
    unsorted.replace(records, 8, good.substr(records + 8, 8));
    unsorted.replace(records + 8, 8, good.substr(records, 8));
    std::string signature = good;
    // Byte 14 is the NUL that closes the signature, so the visible text is still right and that
    // byte alone is wrong.
    signature[14] = 'X';
    // Dump has no schema here, so a renamed column or a wrong key order gives it nothing to object
    // to; those two cases have null. The others break the file's own structure, and both commands
    // refuse them.
    const struct {
        const char* what;
        std::string bytes;
        const char* check;
        const char* dump; // without a schema; null: dumps fine
    } cases[] = {
        { "one byte short", good.substr(0, good.size() - 1), "File format error! (reader code 6)",
            "its header describes" },
        { "one byte more", good + "x", "File format error!", "bytes; its header describes" },
        { "header only", good.substr(0, 32), "File format error!", "shorter than a table file header" },
        { "signature", signature, "File format error!", "not a table file" },
        { "column name", renamed, "Validate fields error! (reader code 7)", nullptr },
        { "text offset", badText, "String block error! (reader code 8)",
            "text offset outside the string block" },
        { "order", unsorted, "record 2: key not above the one before it", nullptr },
    };
    // Running the same command on the undamaged file first shows that the failures below come from
    // the damage.
    const ProgramRun clean = RunQoTable({ "check", m_out, "--scripts", m_scripts, "--table", "IntKey" });
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out, m_out + ": ok, 2 records\n");
    for (const auto& c : cases) {
        // A separate path keeps m_out intact for the run over several files at the end.
        const std::string damaged = m_tmp / "damaged.sql";
        ASSERT_TRUE(WriteFileText(damaged, c.bytes));
        const ProgramRun run = RunQoTable({ "check", damaged, "--scripts", m_scripts, "--table", "IntKey" });
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(c.check), std::string::npos) << c.what << "\n" << run.err;
        const ProgramRun dumped = Dump(damaged);
        EXPECT_EQ(dumped.status, c.dump ? 1 : 0) << c.what << "\n" << dumped.err;
        if (c.dump) {
            EXPECT_NE(dumped.err.find(c.dump), std::string::npos) << c.what << "\n" << dumped.err;
        }
    }
    // With a schema, dump refuses what the reader refuses.
    ASSERT_TRUE(WriteFileText(m_tmp / "renamed.sql", renamed));
    // The same bytes were dumped without complaint above; the schema makes the difference, because
    // it says what the column should be called.
    const ProgramRun schemaDump
        = RunQoTable({ "dump", m_tmp / "renamed.sql", "--scripts", m_scripts, "--table", "IntKey" });
    EXPECT_EQ(schemaDump.status, 1);
    EXPECT_NE(schemaDump.err.find("Validate fields error!"), std::string::npos) << schemaDump.err;
    // Several files: each gets its verdict; one bad file fails the run.
    const ProgramRun both
        = RunQoTable({ "check", m_out, m_tmp / "renamed.sql", "--scripts", m_scripts, "--table", "IntKey" });
    EXPECT_EQ(both.status, 1);
    // The good file's verdict is still printed although the other file makes the exit status 1.
    EXPECT_NE(both.out.find("ok, 2 records"), std::string::npos);
}

TEST(QoTableArguments, HelpAndMisuse)
{
    for (const char* help : { "--help", "help", "-h" }) {
        const ProgramRun run = RunQoTable({ help });
        EXPECT_EQ(run.status, 0) << help;
        // rfind with position 0 can match only at the start, so this tests that the output begins
        // with the usage line.
        EXPECT_EQ(run.out.rfind("usage: qotable COMMAND", 0), 0u) << help;
    }
    EXPECT_EQ(RunQoTable({ "build", "--help" }).status, 0);
    // Misuse ends with status 2, unlike the 1 of a command that was understood but failed. --res
    // and --scripts both name the schema source, so giving the two together counts as a repeated
    // option. Check needs a file as well as a table, and dump cannot take --res without one.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } misuse[] = {
        { {}, "no command given" },
        { { "frobnicate" }, "unknown command frobnicate" },
        { { "build", "a.csv", "b.sql" }, "build: expected" },
        { { "build", "--table", "System", "a.csv" }, "build: expected" },
        { { "build", "--table", "System", "--res", "r", "--scripts", "s", "a.csv", "b.sql" }, "repeated" },
        { { "build", "--table" }, "incomplete option --table" },
        { { "build", "--bogus", "--table", "System", "a.csv", "b.sql" }, "option --bogus" },
        { { "check", "--table", "System" }, "check: expected" },
        { { "check", "x.sql" }, "check: expected" },
        { { "dump", "x.sql", "--res", "r" }, "dump: expected" },
    };
    for (const auto& m : misuse) {
        const ProgramRun run = RunQoTable(m.args);
        EXPECT_EQ(run.status, 2) << m.message;
        EXPECT_NE(run.err.find(m.message), std::string::npos) << m.message << "\n" << run.err;
    }
    // The arguments are well formed, so the missing input gives status 1, not 2.
    EXPECT_EQ(
        RunQoTable({ "build", "--table", "System", "/nonexistent/a.csv", "/nonexistent/b.sql" }).status, 1);
    TempDir empty;
    // a.csv need not exist here: the expected complaint is about the scripts folder.
    const ProgramRun noScripts
        = RunQoTable({ "build", "--scripts", empty.Path(), "--table", "System", "a.csv", "b.sql" });
    EXPECT_EQ(noScripts.status, 1);
    EXPECT_NE(noScripts.err.find("holds no script folder"), std::string::npos) << noScripts.err;
}

} // namespace
