#pragma once
// The API table's rows: a row file returns an array of rows, each
//   { name = "Entry", call = function() ... end, results = { n = 2, a, b } }
// or, for a call that must raise,
//   { name = "Entry ()", call = function() ... end, raises = "text" }.
// A result given as a function is called with the actual value and must
// answer true; any other compares with ==. A raised message must contain
// `raises`; the library's argument forms "#f..." and "#v..." are matched as
// tolua++ expands them (the text after the mark, then its argument or value
// line).

#include <string>
#include <vector>

struct lua_State;

struct ApiRowOutcome {
    std::string name;
    std::string failure; // empty when the row passed
};

struct ApiRowFile {
    std::string error; // the file could not be loaded or is not a row array
    std::vector<ApiRowOutcome> rows;
};

// Loads the row file at `path` into L and runs every row in its own protected
// call; L's stack is left as it was.
ApiRowFile RunApiRows(lua_State* L, const std::string& path);

// The rows' names in file order, without running them.
ApiRowFile ApiRowNames(lua_State* L, const std::string& path);
