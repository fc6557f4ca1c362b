// The row runner itself: what it takes as a pass and what it reports.
#include "ApiRows.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <map>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// F raises as tolua++ does for a wrong argument.
const char* const kRows = R"(
local function F() error("error in function 'F'.\n     argument #1 is 'table'; 'string' expected.\n", 0) end
local function V() error("error in function 'V'.\n     value is 'table'; 'number' expected.\n", 0) end
return {
  { name = "pass values", call = function() return 1, "a\0b", nil, true end, results = { n = 4, 1, "a\0b", nil, true } },
  { name = "pass none", call = function() end, results = { n = 0 } },
  { name = "pass check", call = function() return 2.5 end, results = { n = 1, function(v) return v > 2 end } },
  { name = "pass raise", call = F, raises = "#ferror in function 'F'." },
  { name = "pass value raise", call = V, raises = "#verror in function 'V'." },
  { name = "pass plain raise", call = function() error("invalid 'self' in function 'G'", 0) end,
    raises = "invalid 'self' in function 'G'" },
  { name = "fewer", call = function() return 1 end, results = { n = 2, 1, 2 } },
  { name = "surplus", call = function() return 1, 2 end, results = { n = 1, 1 } },
  { name = "differs", call = function() return "x\n" end, results = { n = 1, "y" } },
  { name = "nil is not false", call = function() return nil end, results = { n = 1, false } },
  { name = "check fails", call = function() return 1 end, results = { n = 1, function(v) return v > 2 end } },
  { name = "check raises", call = function() return 1 end, results = { n = 1, function(v) error("boom", 0) end } },
  { name = "raised instead", call = function() error("oops", 0) end, results = { n = 0 } },
  { name = "returned instead", call = function() return 3 end, raises = "oops" },
  { name = "other raise", call = F, raises = "#ferror in function 'H'." },
  { name = "not expanded", call = function() error("#ferror in function 'F'.", 0) end,
    raises = "#ferror in function 'F'." },
  { name = "no count", call = function() end, results = {} },
  { name = "beyond n", call = function() return 1, 2 end, results = { n = 1, 1, 2 } },
  { name = "both", call = function() end, results = { n = 0 }, raises = "x" },
  { name = "no call", results = { n = 0 } },
  { call = function() end, results = { n = 0 } },
  42,
}
)";

// Each row's failure must hold this text ("" for a row that must pass).
const std::map<std::string, std::string> kExpected = {
    { "pass values", "" },
    { "pass none", "" },
    { "pass check", "" },
    { "pass raise", "" },
    { "pass value raise", "" },
    { "pass plain raise", "" },
    { "fewer", "gave 1 result(s), expected 2" },
    { "surplus", "surplus result 2 2" },
    { "differs", "result 1 is \"x\\10\", expected \"y\"" },
    { "nil is not false", "result 1 is nil, expected false" },
    { "check fails", "result 1 1 fails its check" },
    { "check raises", "the check raised \"boom\"" },
    { "raised instead", "raised \"oops\"" },
    { "returned instead", "returned 1 result(s) instead of raising \"oops\"" },
    { "other raise", "which does not hold \"error in function 'H'.\\10     argument #\"" },
    { "not expanded", "which does not hold \"error in function 'F'.\\10     argument #\"" },
    { "no count", "results has no count n" },
    { "beyond n", "results holds more values than n" },
    { "both", "the row needs either results or raises" },
    { "no call", "the row has no call function" },
    { "#21", "the row has no name" },
    { "#22", "the row is not a table" },
};

// Each test gets its own Lua state, so globals set by one row file can't reach another test. A
// plain state is enough, as the rows imitate the tolua++ errors with `error` and use no bound
// class.
class ApiRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_L = luaL_newstate();
        // The row files call `error`, which a new state lacks until the libraries are opened.
        luaL_openlibs(m_L);
    }
    void TearDown() override { lua_close(m_L); }

    lua_State* m_L = nullptr;
    TempDir m_dir;
};

// Drives the runner through rows that pass and rows that fail in one known way each, then looks up
// the expected text by row name.
TEST_F(ApiRowsTest, PassesMatchingRowsAndNamesWhatDiffersInTheOthers)
{
    // kRows is a raw string, so "\0" and "\n" reach the file as backslash sequences and only Lua
    // turns them into bytes. The C string therefore holds no zero byte that would cut the file
    // short.
    ASSERT_TRUE(WriteFileText(m_dir / "rows.lua", kRows));
    const ApiRowFile file = RunApiRows(m_L, m_dir / "rows.lua");
    // Stops here on a load error, because the row count and the lookups below would only repeat
    // it.
    ASSERT_EQ("", file.error);
    // A row the runner skipped would not show up in the loop, so the count is compared first.
    ASSERT_EQ(kExpected.size(), file.rows.size());
    for (const ApiRowOutcome& row : file.rows) {
        SCOPED_TRACE(row.name);
        // Rows without a usable name are found by position: the nameless one is number 21 and the
        // bare 42 is number 22. A row inserted before them changes both keys.
        const auto expected = kExpected.find(row.name);
        ASSERT_NE(kExpected.end(), expected);
        // A row that must pass needs an exact comparison, because searching for an empty text
        // succeeds in any failure. The others need only contain their text: "fewer" returns one
        // value for n = 2 and gives "gave 1 result(s), expected 2;".
        if (expected->second.empty())
            EXPECT_EQ("", row.failure);
        else
            EXPECT_NE(std::string::npos, row.failure.find(expected->second)) << row.failure;
    }
    // Failed checks and raised errors leave values behind while a row runs, so an empty stack
    // shows that they were all dropped.
    EXPECT_EQ(0, lua_gettop(m_L));
}

// Covers the ways a file can fail before any row runs: it is absent, does not compile, raises
// while loading, returns something other than a table, or returns an empty one.
TEST_F(ApiRowsTest, AFileThatGivesNoRowsIsAnError)
{
    const struct {
        const char* source; // null: no file
        const char* error;
    } cases[] = {
        { nullptr, "missing row file" },
        { "return {}", "has no rows" },
        { "return 7", "returns number, not an array of rows" },
        { "return {", "unexpected symbol near '<eof>'" },
        { "error('at load', 0)", "at load" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The cases share one path, so the file of the previous round is removed first. Otherwise
        // a case without a source could load an old file. The result is ignored because there may
        // be nothing to remove.
        const std::string path = m_dir / "file.lua";
        std::remove(path.c_str());
        if (c.source) {
            ASSERT_TRUE(WriteFileText(path, c.source));
        }
        const ApiRowFile file = RunApiRows(m_L, path);
        // Only part of the message is compared, since the full text also holds the temporary path.
        EXPECT_NE(std::string::npos, file.error.find(c.error)) << file.error;
        EXPECT_TRUE(file.rows.empty());
        // All cases use the same state, so this is checked in each round to tie a leftover value
        // to the case that left it.
        EXPECT_EQ(0, lua_gettop(m_L));
    }
}

// None of these rows has results or raises, so running them would report shape failures. Listing
// the names must work regardless.
TEST_F(ApiRowsTest, NamesComeInFileOrderWithoutRunningTheRows)
{
    // `ran` is set to false by the load and becomes true only if the first row is called. The
    // names are out of alphabetical order, so a sorted list would be noticed.
    ASSERT_TRUE(WriteFileText(m_dir / "rows.lua",
        "ran = false\nreturn { { name = 'b', call = function() ran = true end }, { name = 'a' }, {} }"));
    const ApiRowFile file = ApiRowNames(m_L, m_dir / "rows.lua");
    ASSERT_EQ("", file.error);
    ASSERT_EQ(3u, file.rows.size());
    EXPECT_EQ("b", file.rows[0].name);
    EXPECT_EQ("a", file.rows[1].name);
    // An empty table is still a row and gets its position as its name.
    EXPECT_EQ("#3", file.rows[2].name);
    lua_getglobal(m_L, "ran");
    // The value may stay on the stack, because TearDown closes the state next.
    EXPECT_FALSE(lua_toboolean(m_L, -1));
}

} // namespace
