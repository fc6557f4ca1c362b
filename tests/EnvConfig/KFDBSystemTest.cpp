// The database opened from a real resource folder (script and db packages made
// by the real tools), queried through the script functions in a bare Lua state
// and by native code.

#include "IEnvConfig.h"
#include "KFDBFileImpl.h"
#include "KFDBSystemImpl.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "QoFileAccess.h"
#include "QoPackFixture.h"
#include "QoTableFixture.h"
#include "SourceLine.h"
#include "TempDir.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

using Files = std::map<std::string, std::string>;

// Item covers every kind of cell RecordToTable meets: a T_SHORT in the middle
// must be skipped by its width. Plain has no index column.
const char kEnvConfig[] = "local db = GetFdbInfoFinder()\n"
                          "local s = KFDBInfoFinderImpl.FILE_STRUCT()\n"
                          "db:AddField(s, T_INT, 'id', true)\n"
                          "db:AddField(s, T_SHORT, 'small')\n"
                          "db:AddField(s, T_DOUBLE, 'weight')\n"
                          "db:AddField(s, T_UINT, 'count')\n"
                          "db:AddField(s, T_LPCSTR, 'name')\n"
                          "db:AddStruct('FDB_ITEM', s)\n"
                          "db:AddFile('Item', 'items', 'FDB_ITEM')\n"
                          "local p = KFDBInfoFinderImpl.FILE_STRUCT()\n"
                          "db:AddField(p, T_INT, 'value')\n"
                          "db:AddStruct('FDB_PLAIN', p)\n"
                          "db:AddFile('Plain', 'no index', 'FDB_PLAIN')\n";

// Positions 0 and 1 belong to the built-in System and SpriteMap. The script's AddFile calls
// continue from 2 in their own order, so reordering them means changing these values as well.
enum { ITEM_IDX = 2, PLAIN_IDX = 3 };

// The last value is above INT_MAX, so it tells a signed reading from an unsigned one.
const char kSystemCsv[]
    = "ucFontAnti,ucFrameRate,ucNetThruput,ucProcessFrameRate,ucMinRenderFrameRate,ucMaxRenderFrameRate,"
      "uMaxLeaveTime\n"
      "1,2,3,25,10,30,4000000000\n";
// The keys are out of order, and one consists of digits so that a test can ask for it with a Lua
// number.
const char kSpriteMapCsv[] = "file,plist\n"
                             "b.png,ui/b.plist\n"
                             "a.png,ui/a.plist\n"
                             "7,ui/seven.plist\n";
// The keys stand as 7, -5, 0, so a position in the CSV differs from a position by key. Two counts,
// 2^31 and 2^32 - 1, are too large for a signed 32-bit integer, and the second name is empty.
const char kItemCsv[] = "id,small,weight,count,name\n"
                        "7,-3,0.5,2147483648,sword\n"
                        "-5,1,1.25,0,\n"
                        "0,2,-2,4294967295,shield\n";
const char kPlainCsv[] = "value\n1\n2\n";

const std::string kLineOfSystemImpl = " in EnvConfig/src/KFDBSystemImpl, <N>";

// Builds the pattern for the line a failed guard in the database code logs. The condition has to
// repeat the text of that guard, casts included, so rewording a guard there means changing the
// tests here.
std::string SystemCheck(const std::string& condition)
{
    return "*IF_NOT(" + condition + ")*" + kLineOfSystemImpl;
}

// SetUp prepares the folders, the script package and the Lua state but mounts nothing. A test then
// picks its tables through Open or OpenAll, which pack them and start the database. Queries go
// through Run, whose results Keys and Field read from the Lua stack, or directly through Db and
// the native functions.
class KFDBSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trailing slashes matter: file names are appended to these strings directly, as in
        // m_res + "script.pak".
        m_res = m_dir / "res/";
        m_patch = m_dir / "patch/";
        m_scripts = m_dir / "scripts/";
        // The scripts also stay on disk unpacked, because Table hands this folder to the table
        // builder. Tables are thus built against the same schema that the packed scripts declare.
        ASSERT_TRUE(WriteFiles(
            m_scripts, { { "script/EnvConfig.lua", kEnvConfig }, { "script/GameConfig.lua", "" } }));
        // The placeholder file makes the patch folder exist before the mount. data.ini already
        // names db.pak, which Open writes before it calls QoPackagesInit.
        ASSERT_TRUE(WriteFiles(
            m_dir.Path(), { { "patch/.keep", "" }, { "res/ini/data.ini", "script.pak\ndb.pak\n" } }));
        ASSERT_TRUE(MakePackage(m_res + "script.pak", m_scripts, { "script" }));
        // No standard libraries are opened, so a chunk can use the plain language and the three
        // functions registered below.
        L = luaL_newstate();
        ASSERT_NE(nullptr, L);
        lua_register(L, "KFDBGetRecordAmt", &KFDBGetRecordAmt);
        lua_register(L, "KFDBGetRecordByIdx", &KFDBGetRecordByIdx);
        lua_register(L, "KFDBGetRecord", &KFDBGetRecord);
    }

    void TearDown() override
    {
        lua_close(L);
        // The reverse of the order in Open: the database goes first, then the packages it was read
        // from.
        IEnvConfig::ReleaseInstance();
        QoPackagesClose(nullptr);
    }

    // A table file built by the real tool from CSV, against this test's scripts.
    std::string Table(const std::string& name, const std::string& csv)
    {
        // The counter gives each build its own file, so one table can be built several times in a
        // test. OpenAll makes Item3.sql, for example, and ReleaseAndReload then adds Item5.sql and
        // Item6.sql.
        const std::string out = m_dir / (name + std::to_string(++m_built) + ".sql");
        // EXPECT is needed here because the ASSERT macros return without a value, which does not
        // compile in a function returning a string.
        EXPECT_TRUE(BuildTable(csv, out, name, m_scripts)) << name;
        return ReadFileText(out);
    }

    // Packs `tables` (name -> file bytes) as res/db.pak, mounts the resource
    // folder and opens the database.
    void Open(const std::map<std::string, std::string>& tables)
    {
        Files files;
        for (const auto& table : tables)
            files["db/" + table.first + ".sql"] = table.second;
        const std::string tree = m_dir / "dbtree/";
        ASSERT_TRUE(WriteFiles(tree, files));
        // The package must be on disk before QoPackagesInit mounts the folder, and the mount must
        // stand before CreateInstance, which reads the tables through it.
        ASSERT_TRUE(MakePackage(m_res + "db.pak", tree, { "db" }));
        ASSERT_EQ(QOR_OK, QoPackagesInit(m_res.c_str(), m_patch.c_str()));
        ASSERT_TRUE(IEnvConfig::CreateInstance(m_res));
    }

    void OpenAll()
    {
        Open({ { "System", Table("System", kSystemCsv) }, { "SpriteMap", Table("SpriteMap", kSpriteMapCsv) },
            { "Item", Table("Item", kItemCsv) }, { "Plain", Table("Plain", kPlainCsv) } });
    }

    // The reference is made without a null check, so use it only after Open and before the
    // instance is released.
    static KFDBSystemImpl& Db() { return *static_cast<KFDBSystemImpl*>(KFDBSystem::GetInstace()); }

    // Runs a Lua chunk on a clean stack; its results stay there. The number of
    // results.
    int Run(const std::string& chunk)
    {
        // Clearing the stack puts the first result at index 1, where Keys and Field look for it,
        // and makes lua_gettop equal to the number of results.
        lua_settop(L, 0);
        // Loading and calling both leave their error message on top of the stack, so one branch
        // serves both. The call is skipped when loading failed, and LUA_MULTRET keeps the results
        // uncut.
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            ADD_FAILURE() << chunk << ": " << lua_tostring(L, -1);
            lua_settop(L, 0);
            // -1 keeps a chunk that failed apart from one that returned nothing, which gives 0.
            return -1;
        }
        return lua_gettop(L);
    }

    // The keys of the table at stack index 1.
    std::set<std::string> Keys()
    {
        std::set<std::string> keys;
        // Without a table the set stays empty, so the caller's comparison fails and lua_next is
        // not run on some other value.
        if (!lua_istable(L, 1))
            return keys;
        lua_pushnil(L);
        while (lua_next(L, 1)) {
            // lua_tostring turns a number into a string in place, which would confuse lua_next if
            // it happened to a key. Record keys are column names, so they are strings already.
            keys.insert(lua_tostring(L, -2));
            // Drops the value but leaves the key, from which lua_next continues.
            lua_pop(L, 1);
        }
        return keys;
    }

    // Field `name` of the table at stack index 1, as Lua shows it.
    std::string Field(const char* name)
    {
        lua_getfield(L, 1, name);
        std::string text;
        // Tested first because lua_tostring gives null for nil. Strings get quotes below, so the
        // text '7' and the number 7 compare as different.
        if (lua_isnil(L, -1))
            text = "nil";
        else if (lua_type(L, -1) == LUA_TSTRING)
            text = "'" + std::string(lua_tostring(L, -1)) + "'";
        else
            text = lua_tostring(L, -1);
        // Popped after the text has been copied, since Lua may free a string once it has left the
        // stack.
        lua_pop(L, 1);
        return text;
    }

    // Destroyed with the fixture object, after TearDown has closed the packages that lie under it.
    TempDir m_dir;
    std::string m_res;
    std::string m_patch;
    std::string m_scripts;
    int m_built = 0;
    lua_State* L = nullptr;
};

TEST_F(KFDBSystemTest, TablesTakeTheSchemaPositionsAndNames)
{
    OpenAll();
    struct Case {
        const char* name;
        int idx;
    };
    // The lookup is exact: another case, a trailing space or an empty name gives -1.
    for (const Case& c : { Case { "System", 0 }, Case { "SpriteMap", 1 }, Case { "Item", ITEM_IDX },
             Case { "Plain", PLAIN_IDX }, Case { "system", -1 }, Case { "Item ", -1 }, Case { "", -1 } }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.idx, Db().FileNameToIdx(c.name));
        if (c.idx >= 0) {
            EXPECT_EQ(static_cast<unsigned>(c.idx), Db().GetDataFile(c.idx)->GetID());
        }
    }
    LogCapture log;
    // With four tables, 4 is the first index past the end. It gives null and a single guard line.
    EXPECT_EQ(nullptr, Db().GetDataFile(4));
    EXPECT_EQ(1u, CountLinesLike(log, SystemCheck("nFileIdx < (UINT)m_vecFDBFiles.size()")));
    EXPECT_EQ(1u, log.Lines().size());
}

TEST_F(KFDBSystemTest, RecordAmountOfKnownAndUnknownTables)
{
    OpenAll();
    struct Case {
        const char* chunk;
        int count; // -1: no result, with the guard line
    };
    // An unknown name gives no result at all instead of 0, so a script can tell it from an empty
    // table. A missing argument and a number that names no table end the same way.
    for (const Case& c : { Case { "return KFDBGetRecordAmt('System')", 1 },
             Case { "return KFDBGetRecordAmt('Item')", 3 }, Case { "return KFDBGetRecordAmt('Nope')", -1 },
             Case { "return KFDBGetRecordAmt()", -1 }, Case { "return KFDBGetRecordAmt(0)", -1 } }) {
        SCOPED_TRACE(c.chunk);
        LogCapture log;
        if (c.count < 0) {
            EXPECT_EQ(0, Run(c.chunk));
            EXPECT_EQ(1u, CountLinesLike(log, SystemCheck("fileIdx != (UINT)-1")));
            EXPECT_EQ(1u, log.Lines().size());
        } else {
            ASSERT_EQ(1, Run(c.chunk));
            EXPECT_EQ(c.count, lua_tointeger(L, 1));
            EXPECT_TRUE(log.Lines().empty());
        }
    }
}

TEST_F(KFDBSystemTest, RecordByIdxCountsFromOne)
{
    OpenAll();
    struct Case {
        const char* chunk;
        const char* id; // null: no result
    };
    // Records are counted in key order, so 1 is -5 and 3 is 7, although 7 comes first in the CSV.
    // 4294967297 is 2^32 + 1: cut to 32 bits it would become 1 and return the record -5.
    for (const Case& c : { Case { "return KFDBGetRecordByIdx('Item', 0)", nullptr },
             Case { "return KFDBGetRecordByIdx('Item', 1)", "-5" },
             Case { "return KFDBGetRecordByIdx('Item', 3)", "7" },
             Case { "return KFDBGetRecordByIdx('Item', 4)", nullptr },
             Case { "return KFDBGetRecordByIdx('Item', -1)", nullptr },
             Case { "return KFDBGetRecordByIdx('Item', 4294967297)", nullptr } }) {
        SCOPED_TRACE(c.chunk);
        LogCapture log;
        const int results = Run(c.chunk);
        EXPECT_EQ(c.id ? 1 : 0, results);
        if (c.id && results == 1) {
            EXPECT_EQ(c.id, Field("id"));
        }
        // A position outside a known table is an ordinary miss and logs no guard line.
        EXPECT_FALSE(log.Contains("*IF_NOT("));
    }

    LogCapture log;
    // Two guards fire here, where KFDBGetRecordAmt logs one. The failed lookup is passed on as an
    // index, GetDataFile refuses it with its range guard, and the null it returns trips the second
    // check.
    EXPECT_EQ(0, Run("return KFDBGetRecordByIdx('Nope', 1)"));
    EXPECT_EQ(1u, CountLinesLike(log, SystemCheck("nFileIdx < (UINT)m_vecFDBFiles.size()")));
    EXPECT_EQ(1u, CountLinesLike(log, SystemCheck("NULL != pFile")));
    EXPECT_EQ(2u, log.Lines().size());
}

// Only the 4-byte numbers, doubles and texts reach scripts; the System
// record's 8-bit columns are skipped by their width with an assertion line
// (repeats of it are folded by the log), so uMaxLeaveTime is read from
// offset 6.
TEST_F(KFDBSystemTest, SystemRecordShowsOnlyMaxLeaveTimeAsSigned)
{
    OpenAll();
    LogCapture log;
    ASSERT_EQ(1, Run("return KFDBGetRecordByIdx('System', 1)"));
    EXPECT_EQ(std::set<std::string>({ "uMaxLeaveTime" }), Keys());
    // 4000000000 does not fit a signed 32-bit integer: 4000000000 - 4294967296 = -294967296.
    EXPECT_EQ("-294967296", Field("uMaxLeaveTime"));
    EXPECT_EQ(1u, CountLinesLike(log, "*ASSERT(false) in <N> line of EnvConfig/src/KFDBSystemImpl*"));
    EXPECT_EQ(1u, log.Lines().size());
}

TEST_F(KFDBSystemTest, RecordCellsByType)
{
    OpenAll();
    struct Case {
        const char* chunk;
        const char* weight;
        const char* count;
        const char* name;
    };
    // The counts come back signed: 2147483648 as -2147483648 and 4294967295 as -1. The string '0'
    // is accepted as a key for the T_INT index and finds the record with id 0.
    for (const Case& c : { Case { "return KFDBGetRecord('Item', 7)", "0.5", "-2147483648", "'sword'" },
             Case { "return KFDBGetRecord('Item', -5)", "1.25", "0", "''" },
             Case { "return KFDBGetRecord('Item', '0')", "-2", "-1", "'shield'" } }) {
        SCOPED_TRACE(c.chunk);
        LogCapture log;
        ASSERT_EQ(1, Run(c.chunk));
        // The column small is missing from the set, but its 2 bytes still count. weight lies at 4
        // + 2 = 6, and reading it at 4 would spoil it and the columns after it.
        EXPECT_EQ(std::set<std::string>({ "id", "weight", "count", "name" }), Keys());
        EXPECT_EQ(c.weight, Field("weight"));
        EXPECT_EQ(c.count, Field("count"));
        EXPECT_EQ(c.name, Field("name"));
        EXPECT_EQ(1u, CountLinesLike(log, "*ASSERT(false) in <N> line of EnvConfig/src/KFDBSystemImpl*"));
    }
}

TEST_F(KFDBSystemTest, RecordByKeyFollowsTheIndexColumnType)
{
    OpenAll();
    struct Case {
        const char* chunk;
        const char* field;
        const char* value; // null: no result
    };
    for (const Case& c : { Case { "return KFDBGetRecord('Item', 3)", "id", nullptr },
             // An absent number key reads as 0.
             Case { "return KFDBGetRecord('Item')", "id", "0" },
             Case { "return KFDBGetRecord('SpriteMap', 'a.png')", "plist", "'ui/a.plist'" },
             Case { "return KFDBGetRecord('SpriteMap', 'b.png')", "plist", "'ui/b.plist'" },
             // A number key becomes its string form.
             Case { "return KFDBGetRecord('SpriteMap', 7)", "plist", "'ui/seven.plist'" },
             Case { "return KFDBGetRecord('SpriteMap', 'A.png')", "plist", nullptr },
             Case { "return KFDBGetRecord('SpriteMap')", "plist", nullptr } }) {
        SCOPED_TRACE(c.chunk);
        LogCapture log;
        const int results = Run(c.chunk);
        EXPECT_EQ(c.value ? 1 : 0, results);
        if (c.value && results == 1) {
            EXPECT_EQ(c.value, Field(c.field));
        }
        // A key that is not in the table is a plain miss without a guard line. The cases below do
        // log one, because there the table is unknown or has no index column to search.
        EXPECT_FALSE(log.Contains("*IF_NOT("));
    }

    struct Guard {
        const char* chunk;
        const char* condition;
    };
    for (const Guard& g : { Guard { "return KFDBGetRecord('Plain', 1)",
                                "indexType == T_LPCSTR || indexType == T_UINT || indexType == T_INT" },
             Guard { "return KFDBGetRecord('System', 1)",
                 "indexType == T_LPCSTR || indexType == T_UINT || indexType == T_INT" },
             Guard { "return KFDBGetRecord('Nope', 1)", "fileIdx != (UINT)-1" } }) {
        SCOPED_TRACE(g.chunk);
        LogCapture log;
        EXPECT_EQ(0, Run(g.chunk));
        EXPECT_EQ(1u, CountLinesLike(log, SystemCheck(g.condition)));
        EXPECT_EQ(1u, log.Lines().size());
    }
}

TEST_F(KFDBSystemTest, MissingOrRejectedFilesAreLoggedAndStayEmpty)
{
    std::string damaged = Table("Item", kItemCsv);
    // One changed byte near the start is enough for the file to be refused as a format error.
    damaged[3] = 'x';
    LogCapture log;
    // SpriteMap and Plain are left out, so a missing file and a damaged one meet in the same
    // start. The start must succeed all the same, since Open asserts the result of CreateInstance.
    Open({ { "System", Table("System", kSystemCsv) }, { "Item", damaged } });
    EXPECT_TRUE(log.Has("KFDBSystem : Open SpriteMap failed! Can't not find file!."));
    EXPECT_TRUE(log.Has("KFDBSystem : Open Item failed! File format error!."));
    EXPECT_TRUE(log.Has("KFDBSystem : Open Plain failed! Can't not find file!."));
    EXPECT_FALSE(log.Contains("Open System failed"));

    // A table that failed to open keeps its slot and answers 0 records without a guard line,
    // unlike a released slot, which is null.
    ASSERT_EQ(1, Run("return KFDBGetRecordAmt('SpriteMap')"));
    EXPECT_EQ(0, lua_tointeger(L, 1));
    // Removes the lines logged while opening, so the emptiness check at the end covers the queries
    // alone.
    log.Clear();
    EXPECT_EQ(0, Run("return KFDBGetRecord('SpriteMap', 'a.png')"));
    EXPECT_EQ(0, Run("return KFDBGetRecordByIdx('Item', 1)"));
    EXPECT_EQ(nullptr, KFDBGetTypedRecord(FDB_SPRITE_MAP_IDX, "FDB_SPRITE_MAP", "a.png"));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(KFDBSystemTest, TypedRecordChecksTheStructure)
{
    OpenAll();
    LogCapture log;
    const void* sprite = KFDBGetTypedRecord(FDB_SPRITE_MAP_IDX, "FDB_SPRITE_MAP", "a.png");
    ASSERT_NE(nullptr, sprite);
    const KFDBFile* file = KFDBGetDataFile(FDB_SPRITE_MAP_IDX);
    // The record holds a cell, not a pointer to text. GetCellText is asked on the table the record
    // came from, so record and file have to belong together.
    EXPECT_STREQ("a.png", file->GetCellText(KFDBFieldAt(sprite, offsetof(FDB_SPRITE_MAP, file))));
    EXPECT_STREQ("ui/a.plist", file->GetCellText(KFDBFieldAt(sprite, offsetof(FDB_SPRITE_MAP, plist))));
    EXPECT_EQ(nullptr, KFDBGetTypedRecord(FDB_SPRITE_MAP_IDX, "FDB_SPRITE_MAP", "c.png"));
    EXPECT_TRUE(log.Lines().empty());

    // The key exists, so the null comes from the structure name alone.
    EXPECT_EQ(nullptr, KFDBGetTypedRecord(FDB_SPRITE_MAP_IDX, "FDB_SYSTEM", "a.png"));
    // The line carries the header's path, so its number is the line of the
    // check in that header.
    const int checkLine
        = RuntimeSourceLine("EnvConfig/inc/KFDBSystem.h", "QO_ASSERT(0 && \"Structure does not match!\")");
    // Stops the test if the check's text was not found in the header; the pattern below would
    // otherwise be built from a meaningless number.
    ASSERT_GT(checkLine, 0);
    EXPECT_EQ(1u,
        CountLinesLike(log,
            "*ASSERT(0 && \"Structure does not match!\") in " + std::to_string(checkLine)
                + " line of EnvConfig/inc/KFDBSystem*"));
    EXPECT_EQ(nullptr, KFDBGetTypedRecord(9, "FDB_SPRITE_MAP", "a.png"));
    EXPECT_EQ(1u, CountLinesLike(log, SystemCheck("nFileIdx < (UINT)m_vecFDBFiles.size()")));
    EXPECT_EQ(2u, log.Lines().size());
}

// Wider fields lie wherever the record width puts them: uMaxLeaveTime at
// 10 * i + 6, an Item's weight (a double) at 22 * i + 6. Read in the table's
// block and in copies at every shift within 8 bytes, they give the values the
// files hold (the sanitizer build checks that no load assumed an alignment).
TEST_F(KFDBSystemTest, WideFieldsAreReadWhereverTheRecordLies)
{
    // kSystemCsv ends in a newline, so rows can simply be appended. System has no index column,
    // and the cases below rely on its three records keeping the order of the CSV.
    const std::string systemCsv = std::string(kSystemCsv) + "0,0,0,1,0,0,16909060\n" + "0,0,0,2,0,0,7\n";
    Open({ { "System", Table("System", systemCsv) }, { "Item", Table("Item", kItemCsv) } });
    struct Field {
        unsigned table;
        unsigned record;
        size_t width;
        size_t offset;
        double value; // every value here is exact as a double
    };
    const Field fields[] = {
        { FDB_SYSTEM_IDX, 0, 4, offsetof(FDB_SYSTEM, uMaxLeaveTime), 4000000000.0 },
        { FDB_SYSTEM_IDX, 1, 4, offsetof(FDB_SYSTEM, uMaxLeaveTime), 16909060 },
        { FDB_SYSTEM_IDX, 2, 4, offsetof(FDB_SYSTEM, uMaxLeaveTime), 7 },
        // Item: id (4), small (2), weight (8) at 6, count (4) at 14; records
        // in key order -5, 0, 7.
        { ITEM_IDX, 0, 8, 6, 1.25 },
        { ITEM_IDX, 1, 8, 6, -2 },
        { ITEM_IDX, 2, 8, 6, 0.5 },
        { ITEM_IDX, 2, 4, 14, 2147483648.0 },
    };
    // Both branches end up as double. A 32-bit integer fits in one exactly, so a single comparison
    // serves both widths.
    const auto read = [](const Field& f, const void* record) {
        return f.width == 4 ? KFDBReadField<uint32_t>(record, f.offset)
                            : KFDBReadField<double>(record, f.offset);
    };
    bool metUnaligned = false;
    for (const Field& f : fields) {
        SCOPED_TRACE(
            std::to_string(f.table) + "/" + std::to_string(f.record) + " at " + std::to_string(f.offset));
        const KFDBFile* file = KFDBGetDataFile(f.table);
        ASSERT_NE(nullptr, file);
        const void* record = file->GetRecordByIdx(f.record);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(f.value, read(f, record));
        // A remainder means the field is off its own alignment. If the block starts on an 8-byte
        // boundary, uMaxLeaveTime of record 0 lies at 6, and 6 % 4 = 2.
        metUnaligned |= reinterpret_cast<uintptr_t>(KFDBFieldAt(record, f.offset)) % f.width != 0;

        // 22 is 4 + 2 + 8 + 4 + 4, the widths of Item's columns without padding.
        const size_t recordWidth = f.table == FDB_SYSTEM_IDX ? sizeof(FDB_SYSTEM) : 22;
        // The largest shift is 7 and the widest record 22, so at most 29 of the 30 bytes are used.
        // Aligning the buffer makes shift the true distance from an 8-byte boundary.
        alignas(8) unsigned char copy[8 + 22];
        for (size_t shift = 0; shift < 8; ++shift) {
            std::memcpy(copy + shift, record, recordWidth);
            EXPECT_EQ(f.value, read(f, copy + shift)) << "shifted by " << shift;
        }
    }
    // Had no field been off its alignment, the reads in the table's own block would have shown
    // nothing about unaligned access.
    EXPECT_TRUE(metUnaligned) << "the block's records put no field off its alignment";

    // The one-byte fields, by name.
    const auto* system = static_cast<const FDB_SYSTEM*>(KFDBGetDataFile(FDB_SYSTEM_IDX)->GetRecordByIdx(0));
    EXPECT_EQ(25, system->ucProcessFrameRate);
    EXPECT_EQ(30, system->ucMaxRenderFrameRate);
}

// A released slot stays empty through reloads; the other tables are read
// again from their files (here replaced in the patch folder).
TEST_F(KFDBSystemTest, ReleaseAndReload)
{
    OpenAll();
    Db().ReleaseDataFile(PLAIN_IDX);
    EXPECT_EQ(nullptr, Db().GetDataFile(PLAIN_IDX));
    LogCapture log;
    // The schema still knows the name, so the lookup succeeds and it is the empty slot that trips
    // the guard.
    EXPECT_EQ(0, Run("return KFDBGetRecordAmt('Plain')"));
    EXPECT_EQ(1u, CountLinesLike(log, SystemCheck("NULL != pFile")));

    const std::string grown = Table("Item", std::string(kItemCsv) + "9,0,0,0,axe\n");
    // The loose file in the patch folder is read in place of the copy in db.pak, so the reload
    // sees 3 + 1 = 4 records without the package being rebuilt.
    ASSERT_TRUE(WriteFiles(m_patch, { { "db/Item.sql", grown } }));
    Db().ReloadDataFile(ITEM_IDX);
    ASSERT_EQ(1, Run("return KFDBGetRecordAmt('Item')"));
    EXPECT_EQ(4, lua_tointeger(L, 1));

    ASSERT_TRUE(
        WriteFiles(m_patch, { { "db/Item.sql", Table("Item", "id,small,weight,count,name\n1,0,0,0,x\n") } }));
    Db().ReloadAllDataFile();
    ASSERT_EQ(1, Run("return KFDBGetRecordAmt('Item')"));
    EXPECT_EQ(1, lua_tointeger(L, 1));
    EXPECT_EQ(nullptr, Db().GetDataFile(PLAIN_IDX));
    ASSERT_EQ(1, Run("return KFDBGetRecordAmt('System')"));
    EXPECT_EQ(1, lua_tointeger(L, 1));

    log.Clear();
    // Reloading a released slot does nothing and logs nothing, while an index past the end logs
    // the range guard in both calls below.
    Db().ReloadDataFile(PLAIN_IDX);
    EXPECT_TRUE(log.Lines().empty());
    Db().ReloadDataFile(4);
    Db().ReleaseDataFile(4);
    EXPECT_EQ(2u, CountLinesLike(log, SystemCheck("nFileIdx < (UINT)m_vecFDBFiles.size()")));

    Db().CloseAllDataFile();
    // Closing removes the slots but not the names: the lookup still gives 2, while even index 0
    // now fails the range guard.
    EXPECT_EQ(ITEM_IDX, Db().FileNameToIdx("Item"));
    LogCapture closed;
    EXPECT_EQ(nullptr, Db().GetDataFile(0));
    EXPECT_EQ(1u, CountLinesLike(closed, SystemCheck("nFileIdx < (UINT)m_vecFDBFiles.size()")));
}

// Adds nothing to its base; the test needs distinct objects to register, not any behaviour of
// theirs.
struct Creator : KFDBIndexCreater { };

TEST_F(KFDBSystemTest, OneIndexCreatorPerTable)
{
    OpenAll();
    Creator first;
    Creator second;
    LogCapture log;
    Db().AddIndexCreater(ITEM_IDX, &first);
    Db().AddIndexCreater(PLAIN_IDX, &second);
    EXPECT_TRUE(log.Lines().empty());
    // Item already has a creator, so another one is refused with an assertion even though it is a
    // different object.
    Db().AddIndexCreater(ITEM_IDX, &second);
    EXPECT_EQ(1u, CountLinesLike(log, "*ASSERT(0) in <N> line of EnvConfig/src/KFDBSystemImpl*"));
    Db().AddIndexCreater(1, nullptr);
    EXPECT_EQ(1u, CountLinesLike(log, SystemCheck("NULL != lpCreater")));
    // The null one was not stored: a real one for the same table is taken.
    Db().AddIndexCreater(1, &first);
    // The total is still two, one for the repeat and one for the null, so the last registration
    // was accepted silently.
    EXPECT_EQ(2u, log.Lines().size());
}

TEST_F(KFDBSystemTest, FrontOwnsTheDatabaseLifetime)
{
    OpenAll();
    EXPECT_NE(nullptr, IEnvConfig::GetInstance());
    IEnvConfig::ReleaseInstance();
    EXPECT_EQ(nullptr, IEnvConfig::GetInstance());
    EXPECT_FALSE(KFDBSystemImpl::HasSingleton());
    LogCapture log;
    // The Lua state outlives the database, so its functions have to cope with the missing
    // singleton: they give no result and log one line.
    EXPECT_EQ(0, Run("return KFDBGetRecordAmt('System')"));
    EXPECT_EQ(1u, CountLinesLike(log, kSingletonMissing));
    EXPECT_EQ(nullptr, KFDBGetDataFile(0));

    // Releasing the instance does not unmount the packages, so the database can be started again
    // without another QoPackagesInit.
    ASSERT_TRUE(IEnvConfig::CreateInstance(m_res));
    ASSERT_EQ(1, Run("return KFDBGetRecordAmt('Item')"));
    EXPECT_EQ(3, lua_tointeger(L, 1));
}

} // namespace
