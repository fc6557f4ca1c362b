/*
 * Runs Lua test rows and reports each as a name with a failure text. RunApiRows loads the file,
 * then puts one row at a time on the stack for RunRow, which checks its shape, calls its function
 * protected and has the outcome judged as a raise or as results. The Lua stack is the shared
 * state: helpers work with absolute indexes, which later pushes do not shift, and both public
 * functions restore the top. A load error leaves no rows, while a bad row fails alone and the next
 * ones still run. ApiRowNames loads the same way but calls no row.
 */
#include "ApiRows.h"

#include <cstdio>
#include <filesystem>
#include <tolua++.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// Bytes quoted, control bytes and non-ASCII escaped, cut after 200.
std::string Quote(const char* text, size_t length)
{
    std::string quoted = "\"";
    char escape[8];
    // The limit counts input bytes, so the escaped text can be longer than 200 characters.
    for (size_t i = 0; i < length && i < 200; ++i) {
        // Without the unsigned type, bytes above 0x7f could be negative and print as huge numbers.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            // Decimal escapes as Lua writes them: a newline becomes \10. The longest, \255, fits
            // the buffer with its terminator.
            std::snprintf(escape, sizeof(escape), "\\%u", c);
            quoted += escape;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    // The dots stand outside the quotes, so they can't be taken for part of the value. A text of
    // exactly 200 bytes gets none.
    return quoted + (length > 200 ? "\"..." : "\"");
}

// A value as a failure message shows it: strings quoted, objects by their
// binding type.
std::string Describe(lua_State* L, int index)
{
    // Made absolute because the userdata case pushes a value. With a top of 5, -1 becomes 5.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    char number[32];
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
        // 17 digits keep doubles apart that differ only in the last bits: 0.1 shows as
        // 0.10000000000000001, while 2 stays 2.
        std::snprintf(number, sizeof(number), "%.17g", lua_tonumber(L, index));
        return number;
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return Quote(text, length);
    }
    case LUA_TUSERDATA: {
        // The type name is pushed onto the stack, so it is copied before the pop.
        const std::string type = tolua_typename(L, index);
        lua_pop(L, 1);
        return type + " object";
    }
    default:
        return luaL_typename(L, index);
    }
}

// Loads the file and leaves its row array on the stack; false with `error`
// (and the stack as it was) otherwise.
bool PushRows(lua_State* L, const std::string& path, std::string& error)
{
    // With an error code, a failing lookup does not throw and counts as a missing file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "missing row file " + path;
        return false;
    }
    // A failed load and a failed call each leave one message, and success leaves one value, so a
    // single pop cleans up on every path below. A file that returns nothing gives nil and fails
    // the table test.
    if (luaL_loadfile(L, path.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        const char* text = lua_tostring(L, -1);
        error = path + ": " + (text ? text : "(error without text)");
        lua_pop(L, 1);
        return false;
    }
    if (!lua_istable(L, -1)) {
        error = path + " returns " + luaL_typename(L, -1) + ", not an array of rows";
        lua_pop(L, 1);
        return false;
    }
    // An empty array is an error, since a run without rows would otherwise look like a pass.
    if (lua_objlen(L, -1) == 0) {
        error = path + " has no rows";
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// The row's name, or "#<position>" when it has none.
std::string RowName(lua_State* L, int row, size_t position)
{
    lua_getfield(L, row, "name");
    // The type test excludes numbers, which lua_tostring would convert. The text is copied before
    // the pop can release it.
    std::string name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return name.empty() ? "#" + std::to_string(position) : name;
}

// What is wrong with the shape of the row at `row`; "" when it can run.
std::string CheckShape(lua_State* L, int row)
{
    lua_getfield(L, row, "name");
    const bool named = lua_type(L, -1) == LUA_TSTRING && lua_objlen(L, -1) > 0;
    lua_getfield(L, row, "call");
    const bool callable = lua_isfunction(L, -1);
    lua_getfield(L, row, "results");
    const bool hasResults = !lua_isnil(L, -1);
    const bool resultsTable = lua_istable(L, -1);
    lua_getfield(L, row, "raises");
    const bool hasRaises = !lua_isnil(L, -1);
    const bool raisesText = lua_type(L, -1) == LUA_TSTRING;
    lua_pop(L, 4);
    if (!named)
        return "the row has no name";
    if (!callable)
        return "the row has no call function";
    // Equal flags mean that both are given or neither is.
    if (hasResults == hasRaises)
        return "the row needs either results or raises";
    if (hasRaises)
        return raisesText ? "" : "raises is not a text";
    if (!resultsTable)
        return "results is not a table";
    lua_getfield(L, row, "results");
    lua_getfield(L, -1, "n");
    // The count is explicit because trailing nils have no definite table length. A missing n reads
    // as 0, so the type is tested too. The range test comes before the cast to int, and 1.5 fails
    // because it casts to 1.
    const lua_Number n = lua_tonumber(L, -1);
    const bool counted = lua_type(L, -1) == LUA_TNUMBER && n >= 0 && n <= 1000 && n == static_cast<int>(n);
    bool beyond = false;
    if (counted) {
        // Looks one slot past the count: { n = 1, 1, 2 } has 2 in slot 2 and is refused.
        lua_rawgeti(L, -2, static_cast<int>(n) + 1);
        beyond = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    if (!counted)
        return "results has no count n";
    return beyond ? "results holds more values than n" : "";
}

// The expected text as the raised message must hold it: tolua++ replaces the
// "#f" or "#v" mark by its argument or value line.
std::string ExpectedRaise(const std::string& raises)
{
    // rfind from position 0 is a prefix test. "#ferror in function 'F'." becomes that text without
    // the mark plus the start of the argument line, ending before the number, so any argument
    // position matches.
    if (raises.rfind("#f", 0) == 0)
        return raises.substr(2) + "\n     argument #";
    if (raises.rfind("#v", 0) == 0)
        return raises.substr(2) + "\n     value is ";
    return raises;
}

// Relies on CheckShape having found `raises` to be a string. `first` is the slot of the first
// result, or of the error value when status is not 0.
std::string CheckRaise(lua_State* L, int row, int status, int first, int count)
{
    lua_getfield(L, row, "raises");
    const std::string raises = lua_tostring(L, -1);
    lua_pop(L, 1);
    if (status == 0)
        return "returned " + std::to_string(count) + " result(s) instead of raising \"" + raises + "\"";
    size_t length = 0;
    // An error value that is not a string, such as a table, never matches and is described
    // instead.
    const char* text = lua_type(L, first) == LUA_TSTRING ? lua_tolstring(L, first, &length) : nullptr;
    const std::string want = ExpectedRaise(raises);
    if (!text || std::string(text, length).find(want) == std::string::npos)
        return "raised " + Describe(L, first) + ", which does not hold " + Quote(want.data(), want.size());
    return "";
}

// Gathers every difference into one text instead of stopping at the first. Empty means the row
// passed.
std::string CheckResults(lua_State* L, int row, int status, int first, int count)
{
    if (status != 0)
        return "raised " + Describe(L, first);
    lua_getfield(L, row, "results");
    const int expected = lua_gettop(L);
    lua_getfield(L, expected, "n");
    const int n = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    std::string failure;
    if (n != count)
        failure = "gave " + std::to_string(count) + " result(s), expected " + std::to_string(n) + ";";
    // A wrong count does not end the comparison: with n = 2 and one result, the first pair is
    // still compared.
    for (int i = 1; i <= n && i <= count; ++i) {
        const int actual = first + i - 1;
        lua_rawgeti(L, expected, i);
        bool same;
        std::string note;
        if (lua_isfunction(L, -1)) {
            // The check gets a copy, so the actual value stays in its slot for the message. pcall
            // replaces function and argument with one value, which the pop at the end of the round
            // removes as it does in the other branch.
            lua_pushvalue(L, actual);
            if (lua_pcall(L, 1, 1, 0) != 0) {
                note = " (the check raised " + Describe(L, -1) + ")";
                same = false;
            } else {
                same = lua_toboolean(L, -1);
            }
            if (!same)
                failure += " result " + std::to_string(i) + " " + Describe(L, actual) + " fails its check"
                    + note + ";";
        } else {
            // Follows Lua's ==, so nil and false differ and an __eq metamethod can take part.
            same = lua_equal(L, -1, actual);
            if (!same)
                failure += " result " + std::to_string(i) + " is " + Describe(L, actual) + ", expected "
                    + Describe(L, -1) + ";";
        }
        lua_pop(L, 1);
    }
    // With n = 1 and two results, this reports result 2 from slot first + 1.
    for (int i = n + 1; i <= count; ++i)
        failure += " surplus result " + std::to_string(i) + " " + Describe(L, first + i - 1) + ";";
    return failure;
}

ApiRowOutcome RunRow(lua_State* L, int row, size_t position)
{
    ApiRowOutcome outcome { RowName(L, row, position), CheckShape(L, row) };
    if (!outcome.failure.empty())
        return outcome;
    // Results, or the single error value, start at top + 1. The count is taken before `raises` is
    // pushed, which would otherwise be counted as well.
    const int top = lua_gettop(L);
    lua_getfield(L, row, "call");
    const int status = lua_pcall(L, 0, LUA_MULTRET, 0);
    const int count = lua_gettop(L) - top;
    lua_getfield(L, row, "raises");
    const bool raises = !lua_isnil(L, -1);
    lua_pop(L, 1);
    outcome.failure
        = raises ? CheckRaise(L, row, status, top + 1, count) : CheckResults(L, row, status, top + 1, count);
    lua_settop(L, top);
    return outcome;
}

} // namespace

ApiRowFile RunApiRows(lua_State* L, const std::string& path)
{
    ApiRowFile file;
    const int top = lua_gettop(L);
    if (!PushRows(L, path, file.error))
        return file;
    const int rows = lua_gettop(L);
    const size_t count = lua_objlen(L, rows);
    for (size_t i = 1; i <= count; ++i) {
        lua_rawgeti(L, rows, static_cast<int>(i));
        const int row = lua_gettop(L);
        // Tested here because reading a field of a number would raise outside any protected call.
        if (lua_istable(L, row)) {
            file.rows.push_back(RunRow(L, row, i));
        } else {
            file.rows.push_back({ "#" + std::to_string(i), "the row is not a table" });
        }
        // Drops the row and anything above it, so the array is on top again for the next round.
        lua_settop(L, rows);
    }
    lua_settop(L, top);
    return file;
}

// Loading still executes the file's top-level code. The empty failure texts only mean that nothing
// was checked.
ApiRowFile ApiRowNames(lua_State* L, const std::string& path)
{
    ApiRowFile file;
    const int top = lua_gettop(L);
    if (!PushRows(L, path, file.error))
        return file;
    const size_t count = lua_objlen(L, -1);
    for (size_t i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, static_cast<int>(i));
        file.rows.push_back(
            { lua_istable(L, -1) ? RowName(L, lua_gettop(L), i) : "#" + std::to_string(i), "" });
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return file;
}
