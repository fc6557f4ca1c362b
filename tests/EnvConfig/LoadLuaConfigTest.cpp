// The configuration scripts run through LoadLuaConfig from a mounted "script"
// package, and the script interface's own errors in a bare Lua state.

#include "ExportBinding.h"
#include "KFDBInfoFinderImpl.h"
#include "LogCapture.h"
#include "Precompile.h"
#include "QoFileAccess.h"
#include "QoPackFixture.h"
#include "TempDir.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

using Files = std::map<std::string, std::string>;

// Each test gets its own folder tree with a resource and a patch folder. The usual order is
// MountScripts first, then LoadLuaConfig or Rebuild, then checks on the registry and the captured
// log.
class LoadLuaConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both paths keep their trailing slash, because file names are appended to them directly,
        // as in m_res + "script.pak".
        m_res = m_dir / "res/";
        m_patch = m_dir / "patch/";
        // The package list has to exist before MountScripts runs, since it is what names
        // script.pak. The .keep entry is there only to create the patch folder.
        ASSERT_TRUE(
            WriteFiles(m_dir.Path(), { { "patch/.keep", "" }, { "res/ini/data.ini", "script.pak\n" } }));
    }
    // Mounted packages outlive the fixture object, so they are closed here, before m_dir is
    // destroyed and the next test mounts its own.
    void TearDown() override { QoPackagesClose(nullptr); }

    // Packs `files` (paths below "script/") as res/script.pak and mounts it.
    void MountScripts(const Files& files)
    {
        // A fresh tree per call (tree1/, tree2/ and so on) keeps the files of an earlier mount in
        // the same test out of the next package.
        const std::string root = m_dir / ("tree" + std::to_string(++m_trees) + "/");
        ASSERT_TRUE(WriteFiles(root, files));
        // The package name is the same on each call because data.ini lists script.pak alone.
        ASSERT_TRUE(MakePackage(m_res + "script.pak", root, { "script" }));
        ASSERT_EQ(QoPackagesInit(m_res.c_str(), m_patch.c_str()), 0u);
    }

    // Rebuilds the registry from the mounted scripts.
    KFDBInfoFinderImpl* Rebuild() { return KFDBGetFileInfoGame(m_res); }

    TempDir m_dir;
    std::string m_res;
    std::string m_patch;
    // Incremented before use, so the first tree is tree1/.
    int m_trees = 0;
};

std::string Name(const KFDBInfoFinderImpl& r, unsigned i)
{
    const char* out = nullptr;
    return r.GetFileName(i, out) ? std::string(out) : std::string("<none>");
}

// Matches only the fixed front of the assertion line, so the checks do not depend on what is
// written after "in ".
bool HasAssertSucc(const LogCapture& log)
{
    return log.Contains("*ASSERT(succ) in ");
}

// Pins the baseline the other tests count from: the built-in tables take indexes 0 and 1, so the
// first table a script declares gets index 2.
TEST_F(LoadLuaConfigTest, EmptyScriptsLeaveExactlyTheBuiltinTables)
{
    MountScripts({ { "script/EnvConfig.lua", "" }, { "script/GameConfig.lua", "" } });
    // Capturing starts after the mount, so the empty-log check covers only the script run and the
    // rebuild.
    LogCapture log;
    EXPECT_TRUE(LoadLuaConfig(m_res));
    KFDBInfoFinderImpl* r = Rebuild();
    EXPECT_FALSE(HasAssertSucc(log));
    EXPECT_TRUE(log.Lines().empty());
    ASSERT_EQ(r->GetFileAmount(), 2u);
    EXPECT_EQ(Name(*r, 0), "System");
    EXPECT_EQ(Name(*r, 1), "SpriteMap");
}

// Covers the whole declaring interface in one run: optional arguments, the ways to make a
// structure, copying, field types, and refused declarations that must not stop the script.
TEST_F(LoadLuaConfigTest, ScriptsDeclareStructuresAndTables)
{
    // None of the six bytes is a quote, backslash or line break, so they can stand inside a
    // single-quoted Lua literal.
    const std::string gbkDesc = "\xce\xef\xc6\xb7\xb1\xed"; // GBK text, must arrive untouched
    // FILE_STRUCT() and new_local give objects that Lua collects, while new needs the explicit
    // delete. Deleting s before AddFile uses 'FDB_TEXT' shows that AddStruct keeps its own copy.
    MountScripts({
        { "script/EnvConfig.lua",
            "local db = GetFdbInfoFinder()\n"
            "local s = KFDBInfoFinderImpl.FILE_STRUCT()\n"
            "db:AddField(s, T_UINT, 'id', true, 1, 9999)\n"
            "db:SetFieldDesc(s, '"
                + gbkDesc
                + "')\n"
                  "db:AddField(s, T_LPCSTR, 'name')\n"
                  "db:AddField(s, T_FLOAT, 'weight', false, -5)\n"
                  "db:AddStruct('FDB_ITEM', s)\n"
                  "db:AddFile('Item', '"
                + gbkDesc
                + "', 'FDB_ITEM')\n"
                  // Changing the structure afterwards leaves the table as declared.
                  "db:AddField(s, T_INT, 'late')\n"
                  "db:AddStruct('FDB_ITEM', s)\n"
                  "local all = KFDBInfoFinderImpl.FILE_STRUCT:new_local()\n"
                  "for _, t in ipairs({T_CHAR, T_UCHAR, T_SHORT, T_USHORT, T_INT, T_UINT, T_FLOAT,\n"
                  "                    T_DOUBLE, T_INT64, T_UINT64, T_LPCSTR}) do\n"
                  "  db:AddField(all, t, 'c' .. t)\n"
                  "end\n"
                  "db:AddStruct('FDB_ALL', all)\n"
                  "db:AddFile('AllTypes', '', 'FDB_ALL')\n" },
        // Found through the second template.
        { "script/base/GameConfig.lua",
            "local db = GetFdbInfoFinder()\n"
            "local s = KFDBInfoFinderImpl.FILE_STRUCT:new()\n"
            "db:AddField(s, T_LPCSTR, 'key', true)\n"
            "db:AddStruct('FDB_TEXT', s)\n"
            "s:delete()\n"
            "db:AddFile('Text', 'texts', 'FDB_TEXT')\n"
            "db:AddFile('Item', 'duplicate', 'FDB_TEXT')\n"
            "db:AddFile('Nowhere', '', 'FDB_MISSING')\n" },
    });
    LogCapture log;
    KFDBInfoFinderImpl* r = Rebuild();
    // The two refused AddFile calls write their own assertions but raise no Lua error, so both
    // scripts still count as loaded.
    EXPECT_FALSE(HasAssertSucc(log));
    EXPECT_TRUE(log.Contains("*ASSERT(0 && \"Duplicate FileName!\") in "));
    EXPECT_TRUE(log.Contains("*ASSERT(0 && \"This structure is undefined!\") in "));

    // Two built-in tables plus Item, AllTypes and Text make five; the second Item and Nowhere add
    // nothing. Indexes follow declaration order, with EnvConfig before GameConfig.
    ASSERT_EQ(r->GetFileAmount(), 5u);
    EXPECT_EQ(Name(*r, 2), "Item");
    EXPECT_EQ(Name(*r, 3), "AllTypes");
    EXPECT_EQ(Name(*r, 4), "Text");

    const char* text = nullptr;
    ASSERT_TRUE(r->GetFileDesc(2, text));
    EXPECT_EQ(std::string(text), gbkDesc);
    // Three fields and not four: 'late' was added to the structure after AddFile had already fixed
    // the table's columns.
    ASSERT_EQ(r->GetFieldAmount(2), 3u);
    EXPECT_EQ(r->GetFileIndexField(2), 0);
    ASSERT_TRUE(r->GetFieldDesc(2, 0, text));
    EXPECT_EQ(std::string(text), gbkDesc);
    // A field without SetFieldDesc still answers successfully, with an empty text.
    ASSERT_TRUE(r->GetFieldDesc(2, 1, text));
    EXPECT_STREQ(text, "");
    // Limits left out in the script read back as 0: 'name' gives neither, and 'weight' gives only
    // the lower one, -5.
    const struct {
        unsigned j;
        KFDB_FIELD_TYPE eType;
        const char* name;
        int lower, upper;
    } itemColumns[]
        = { { 0, T_UINT, "id", 1, 9999 }, { 1, T_LPCSTR, "name", 0, 0 }, { 2, T_FLOAT, "weight", -5, 0 } };
    for (const auto& c : itemColumns) {
        SCOPED_TRACE(c.name);
        // 77 is not among the expected limits, so a GetFieldLimit that returned true without
        // writing its outputs would fail the comparison.
        int lower = 77, upper = 77;
        EXPECT_EQ(r->GetFieldType(2, c.j), c.eType);
        ASSERT_TRUE(r->GetFieldName(2, c.j, text));
        EXPECT_STREQ(text, c.name);
        ASSERT_TRUE(r->GetFieldLimit(2, c.j, lower, upper));
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
    }

    ASSERT_EQ(r->GetFieldAmount(3), 11u);
    for (unsigned j = 0; j < 11; ++j) {
        // The script names each column 'c' plus the numeric value of its type constant, so
        // matching type and name at index j ties the constants to 0 through 10. T_UINT, sixth in
        // the list, must be type 5 and named "c5".
        EXPECT_EQ(static_cast<unsigned>(r->GetFieldType(3, j)), j);
        ASSERT_TRUE(r->GetFieldName(3, j, text));
        EXPECT_EQ(std::string(text), "c" + std::to_string(j));
    }
    // No field of this structure was passed true as its key flag, which reads back as -1.
    EXPECT_EQ(r->GetFileIndexField(3), -1);

    StringT structName;
    ASSERT_TRUE(r->GetFileStruct(4, structName));
    EXPECT_EQ(structName, "FDB_TEXT");
    // A text column can be the key as well as a number.
    EXPECT_EQ(r->GetFileIndexField(4), 0);
    EXPECT_EQ(r->GetFieldType(4, 0), T_LPCSTR);
}

// The checks are written as Lua asserts: a failing one raises an error inside the script, which
// makes LoadLuaConfig return false and puts the message in the log.
TEST_F(LoadLuaConfigTest, TheInterpreterHasTheConfigurationLibrariesOnly)
{
    // LEAKED is a global set by the first script and read by the second, which works only if both
    // run in one Lua state.
    MountScripts({
        { "script/EnvConfig.lua",
            "assert(debug == nil, 'debug')\n"
            "assert(type(io.open) == 'function' and type(os.time) == 'function', 'io/os')\n"
            "assert(type(math.floor) == 'function' and type(string.format) == 'function', 'math/string')\n"
            "assert(type(table.insert) == 'function' and type(require) == 'function', 'table/package')\n"
            "assert(package.path == 'script/?.lua;script/base/?.lua;', package.path)\n"
            "LEAKED = true\n" },
        { "script/GameConfig.lua", "assert(LEAKED, 'same state for both scripts')\n" },
    });
    LogCapture log;
    EXPECT_TRUE(LoadLuaConfig(m_res));
    EXPECT_TRUE(log.Lines().empty());
    // A second run starts from a fresh state.
    EXPECT_TRUE(LoadLuaConfig(m_res));
}

TEST_F(LoadLuaConfigTest, ModulesFoundOnlyAsDatFilesAreLoaded)
{
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        { "source", "GetFdbInfoFinder():AddFile('FromDat', '', 'FDB_SYSTEM')\n" },
        { "precompiled", Precompile("GetFdbInfoFinder():AddFile('FromDat', '', 'FDB_SYSTEM')\n") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Stops here if precompiling gave nothing, before a wrong table count hides the cause.
        ASSERT_FALSE(c.bytes.empty());
        // The dot in 'tables.Extra' becomes a folder separator, giving script/tables/Extra.dat.
        // Extra runs while EnvConfig is loading, so its table comes before the one from
        // GameConfig. The structures named are built-in ones that the scripts do not declare.
        MountScripts({ { "script/EnvConfig.lua", "require 'tables.Extra'\n" },
            { "script/tables/Extra.dat", c.bytes },
            { "script/base/GameConfig.dat", "GetFdbInfoFinder():AddFile('Game', '', 'FDB_SPRITE_MAP')\n" } });
        LogCapture log;
        KFDBInfoFinderImpl* r = Rebuild();
        EXPECT_TRUE(log.Lines().empty());
        ASSERT_EQ(r->GetFileAmount(), 4u);
        EXPECT_EQ(Name(*r, 2), "FromDat");
        EXPECT_EQ(Name(*r, 3), "Game");
        // Unmounts this case's package before the next round packs and mounts script.pak again.
        QoPackagesClose(nullptr);
    }
}

// Two rules in one run: a file in the patch folder wins over the packaged one, and a loose file in
// the resource folder serves a module the package lacks.
TEST_F(LoadLuaConfigTest, LooseScriptsOverrideAndExtendThePackage)
{
    // The table name records which copy of the script ran.
    auto declare = [&](const std::string& name) {
        return "GetFdbInfoFinder():AddFile('" + name + "', '', 'FDB_SYSTEM')\n";
    };
    ASSERT_TRUE(WriteFiles(m_patch, { { "script/EnvConfig.lua", declare("Patched") } }));
    ASSERT_TRUE(WriteFiles(m_res, { { "script/base/GameConfig.lua", declare("Loose") } }));
    MountScripts({ { "script/EnvConfig.lua", declare("Packed") } });
    LogCapture log;
    KFDBInfoFinderImpl* r = Rebuild();
    EXPECT_TRUE(log.Lines().empty());
    // Two built-in tables plus one per script; a fifth, or the name "Packed", would mean the
    // packaged EnvConfig had run.
    ASSERT_EQ(r->GetFileAmount(), 4u);
    EXPECT_EQ(Name(*r, 2), "Patched");
    EXPECT_EQ(Name(*r, 3), "Loose");
}

// The game ships EnvConfig precompiled and a patch replaces it in the patch
// folder: the patched chunk's structures and tables are the ones declared.
TEST_F(LoadLuaConfigTest, APrecompiledEnvConfigInThePatchFolderReplacesThePackagedOne)
{
    // Table and structure both carry the given name, so the checks can tell which chunk supplied
    // each of them.
    auto declare = [](const std::string& table) {
        return Precompile("local db = GetFdbInfoFinder()\n"
                          "local s = KFDBInfoFinderImpl.FILE_STRUCT()\n"
                          "db:AddField(s, T_UINT, 'id', true)\n"
                          "db:AddField(s, T_LPCSTR, 'name')\n"
                          "db:AddStruct('FDB_"
            + table
            + "', s)\n"
              "db:AddFile('"
            + table + "', '', 'FDB_" + table + "')\n");
    };
    const std::string patched = declare("Patched");
    ASSERT_FALSE(patched.empty());
    ASSERT_TRUE(WriteFiles(m_patch, { { "script/EnvConfig.dat", patched } }));
    // GameConfig is present but empty because a missing one makes the load fail and writes to the
    // log.
    MountScripts({ { "script/EnvConfig.dat", declare("Packed") }, { "script/GameConfig.lua", "" } });
    LogCapture log;
    KFDBInfoFinderImpl* r = Rebuild();
    // The streamed front() is evaluated only when the expectation fails, which is when the log has
    // at least one line.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    ASSERT_EQ(r->GetFileAmount(), 3u);
    EXPECT_EQ(Name(*r, 2), "Patched");
    StringT structName;
    ASSERT_TRUE(r->GetFileStruct(2, structName));
    EXPECT_EQ(structName, "FDB_Patched");
    ASSERT_EQ(r->GetFieldAmount(2), 2u);
    EXPECT_EQ(r->GetFileIndexField(2), 0);
    EXPECT_EQ(r->GetFieldType(2, 1), T_LPCSTR);
}

// Declarations go into the registry as the script runs, so an error does not undo earlier ones.
// "After" is not reached, and GameConfig is not run once EnvConfig has failed.
TEST_F(LoadLuaConfigTest, AFailingEnvConfigKeepsItsDeclarationsAndSkipsGameConfig)
{
    // Level 0 makes error() leave out the script position, so the logged text after the prefix is
    // exactly this message.
    MountScripts({ { "script/EnvConfig.lua",
                       "GetFdbInfoFinder():AddFile('Before', '', 'FDB_SYSTEM')\n"
                       "error('100%s %n broken', 0)\n"
                       "GetFdbInfoFinder():AddFile('After', '', 'FDB_SYSTEM')\n" },
        { "script/GameConfig.lua", "GetFdbInfoFinder():AddFile('Game', '', 'FDB_SYSTEM')\n" } });
    LogCapture log;
    KFDBInfoFinderImpl* r = Rebuild();
    // The script's message is data: its '%' reach the log unformatted.
    EXPECT_TRUE(log.Has("Lua: require EnvConfig> 100%s %n broken"));
    EXPECT_TRUE(HasAssertSucc(log));
    ASSERT_EQ(r->GetFileAmount(), 3u);
    EXPECT_EQ(Name(*r, 2), "Before");
}

// Covers a module that is not found, one that does not compile, and one that fails while running a
// nested require; the last is reported under the outer module, EnvConfig.
TEST_F(LoadLuaConfigTest, RequireFailuresAreLoggedWithTheirMessage)
{
    // Only the start of a line is compared, so the parser's own wording after "EnvConfig.lua:1: "
    // is not fixed here.
    const struct {
        const char* label;
        Files files;
        const char* expected; // the logged line starts with it
    } cases[] = {
        { "missing GameConfig", { { "script/EnvConfig.lua", "" } },
            "Lua: require GameConfig> module 'GameConfig' not found:\n\tno field "
            "package.preload['GameConfig']\n"
            "\tno file 'script/GameConfig.dat'\n\tno file 'script/base/GameConfig.dat'\n" },
        { "syntax error", { { "script/EnvConfig.lua", "local = 1\n" } },
            "Lua: require EnvConfig> error loading module 'EnvConfig' from file 'script/EnvConfig.lua':\n\t"
            "script/EnvConfig.lua:1: " },
        { "package.path not text", { { "script/EnvConfig.lua", "package.path = nil\nrequire 'Other'\n" } },
            "Lua: require EnvConfig> 'package.path' must be a string" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MountScripts(c.files);
        LogCapture log;
        EXPECT_FALSE(LoadLuaConfig(m_res));
        // All lines are searched, because the failure may log more than the require message. A
        // line shorter than the expected text compares unequal.
        bool found = false;
        for (const std::string& line : log.Lines())
            found = found || line.compare(0, std::string(c.expected).size(), c.expected) == 0;
        EXPECT_TRUE(found) << (log.Lines().empty() ? std::string("(no line)") : log.Lines().front());
        QoPackagesClose(nullptr);
    }
}

// The same package is mounted, but the registry is built through KFDBGetFileInfo, which is given
// no resource path. The lookup then misses the packaged EnvConfig and the registry keeps just its
// two built-in tables.
TEST_F(LoadLuaConfigTest, WithoutAResourcePathScriptsAreNotLookedUpInPackages)
{
    MountScripts({ { "script/EnvConfig.lua", "GetFdbInfoFinder():AddFile('Packed', '', 'FDB_SYSTEM')\n" },
        { "script/GameConfig.lua", "" } });
    LogCapture log;
    KFDBInfoFinderImpl* r = KFDBGetFileInfo();
    EXPECT_TRUE(log.Contains("\n\tno file 'script/EnvConfig.lua'"));
    EXPECT_TRUE(HasAssertSucc(log));
    EXPECT_EQ(r->GetFileAmount(), 2u);
}

// The script interface's errors, raised by the binding library.
TEST(ExportBindingTest, WrongCallsRaiseTheBindingErrors)
{
    // Argument numbers count self: after a colon call the first written argument is #2, so the
    // missing third one of AddFile('T', 'd') is #4. A nil self gets the "invalid 'self'" text,
    // while a self of another type is reported as argument #1.
    const struct {
        const char* script;
        const char* error; // after the caller's position "cfg:1: "
    } cases[] = {
        { "GetFdbInfoFinder():AddField(nil, T_INT, 'x')",
            "error in function 'AddField'.\n     argument #2 is 'nil'; 'value' expected.\n" },
        { "GetFdbInfoFinder():AddField(KFDBInfoFinderImpl.FILE_STRUCT(), 'x', 'y')",
            "error in function 'AddField'.\n     argument #3 is 'string'; 'number' expected.\n" },
        { "GetFdbInfoFinder().AddField(nil, KFDBInfoFinderImpl.FILE_STRUCT(), T_INT, 'x')",
            "invalid 'self' in function 'AddField'" },
        { "GetFdbInfoFinder().AddField(KFDBInfoFinderImpl.FILE_STRUCT(), KFDBInfoFinderImpl.FILE_STRUCT(), "
          "T_INT, 'x')",
            "error in function 'AddField'.\n     argument #1 is 'KFDBInfoFinderImpl::FILE_STRUCT'; "
            "'KFDBInfoFinderImpl' "
            "expected.\n" },
        { "GetFdbInfoFinder().SetFieldDesc(nil, KFDBInfoFinderImpl.FILE_STRUCT(), 'd')",
            "invalid 'self' in function 'SetFieldDesc'" },
        { "GetFdbInfoFinder():SetFieldDesc(KFDBInfoFinderImpl.FILE_STRUCT())",
            "error in function 'SetFieldDesc'.\n     argument #3 is '[no object]'; 'string' expected.\n" },
        { "GetFdbInfoFinder():AddStruct({}, KFDBInfoFinderImpl.FILE_STRUCT())",
            "error in function 'AddStruct'.\n     argument #2 is 'table'; 'string' expected.\n" },
        { "GetFdbInfoFinder().AddStruct(nil, 'S', KFDBInfoFinderImpl.FILE_STRUCT())",
            "invalid 'self' in function 'AddStruct'" },
        { "GetFdbInfoFinder():AddFile('T', 'd')",
            "error in function 'AddFile'.\n     argument #4 is '[no object]'; 'string' expected.\n" },
        { "GetFdbInfoFinder().AddFile(nil, 'T', 'd', 'S')", "invalid 'self' in function 'AddFile'" },
        { "KFDBInfoFinderImpl.FILE_STRUCT.new(5)",
            "error in function 'new'.\n     argument #1 is 'number'; 'KFDBInfoFinderImpl::FILE_STRUCT' "
            "expected.\n" },
        { "GetFdbInfoFinder(1)",
            "error in function 'GetFdbInfoFinder'.\n     argument #1 is 'number'; '[no object]' "
            "expected.\n" },
    };
    // This registry is shared with the other tests in the process, so the count is compared with
    // its earlier value and not with a fixed number.
    const unsigned tables = GetFdbInfoFinder()->GetFileAmount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // A new state per case keeps one script's error and globals away from the next.
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        tolua_export_open(L);
        // The leading '=' tells Lua to use the rest of the chunk name as it stands, which yields
        // the "cfg:1: " prefix.
        ASSERT_EQ(luaL_loadbuffer(L, c.script, std::strlen(c.script), "=cfg"), 0);
        ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
        // The text belongs to the Lua state, so it must be compared before lua_close.
        const char* error = lua_tostring(L, -1);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(std::string(error), std::string("cfg:1: ") + c.error);
        lua_close(L);
    }
    // The refused calls declared nothing.
    EXPECT_EQ(GetFdbInfoFinder()->GetFileAmount(), tables);
}

} // namespace
