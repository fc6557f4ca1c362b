#pragma once
// Records what the runtime calls in the scripts. Run kLuaCallRecorder in the
// script state first (or put it at the top of a packaged script); it keeps the
// global list `calls` and defines
//   RecordCall(name, ...)  appends one call of `name` with its arguments;
//   RecordCallsTo(names)   makes each named global a function that records
//                          its calls.
// TakeLuaCalls then reads the list as texts and empties it.

#include <string>
#include <vector>

struct lua_State;

extern const char kLuaCallRecorder[];

// The calls recorded since the last take, oldest first, each as its name and
// its arguments in parentheses joined by ", ": OnLogin(7, "abc"). A string
// shows its raw bytes in double quotes (a zero byte as \0), a number as Lua
// prints it, a boolean or nil by name, any other value by its type's name.
// Leaves the stack as it was.
std::vector<std::string> TakeLuaCalls(lua_State* L);

// Runs `source` as a chunk named "=test" in L: "" when it ran, otherwise its
// error text. Leaves the stack as it was.
std::string RunLuaChunk(lua_State* L, const std::string& source);
