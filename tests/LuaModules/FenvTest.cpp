// fenv.getfenv / fenv.setfenv as scripts call them.
#include "ModuleScriptTest.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using FenvTest = ModuleScriptTest;

TEST_F(FenvTest, SetfenvLeavesANativeFunctionAloneAndReturnsIt)
{
    ASSERT_EQ(Run("local before = fenv.getfenv(print)\n"
                  "local result = fenv.setfenv(print, { marker = true })\n"
                  "outcome = tostring(result == print) .. ',' .. tostring(fenv.getfenv(print) == before)"),
        "");
    EXPECT_EQ(Eval("outcome"), "true,true");
}

TEST_F(FenvTest, GetfenvOfANativeFunctionIsItsOwnEnvironment)
{
    ASSERT_EQ(Run("local own = {}\n"
                  "debug.setfenv(print, own)\n"
                  "outcome = fenv.getfenv(print) == own\n"
                  "debug.setfenv(print, _G)"),
        "");
    EXPECT_EQ(Eval("outcome"), "true");
}

TEST_F(FenvTest, SetfenvOnALuaFunctionChangesWhatItSees)
{
    ASSERT_EQ(
        Run("x = 'global'\n"
            "local f = loadstring('return x')\n"
            "local env = { x = 'own' }\n"
            "local result = fenv.setfenv(f, env)\n"
            "outcome = table.concat({ tostring(result == f), tostring(fenv.getfenv(f) == env), f() }, ',')"),
        "");
    EXPECT_EQ(Eval("outcome"), "true,true,own");
}

TEST_F(FenvTest, LevelsNameTheCallersOnTheStack)
{
    ASSERT_EQ(Run("local env = { fenv = fenv }\n"
                  "local function inner() return fenv.getfenv(), fenv.getfenv(1), fenv.getfenv(2) end\n"
                  "local function outer() local a, b, c = inner() return a, b, c end\n"
                  "fenv.setfenv(inner, env)\n"
                  "local a, b, c = outer()\n"
                  "local function swap() fenv.setfenv(1, { y = 'swapped' }) return y end\n"
                  "outcome = table.concat({ tostring(a == env), tostring(b == env), tostring(c == _G),\n"
                  "  swap() }, ',')"),
        "");
    EXPECT_EQ(Eval("outcome"), "true,true,true,swapped");
}

TEST_F(FenvTest, LevelZeroIsTheRunningFenvFunctionItself)
{
    ASSERT_EQ(Run("local own = {}\n"
                  "debug.setfenv(fenv.getfenv, own)\n"
                  "local seen = fenv.getfenv(0)\n"
                  "debug.setfenv(fenv.getfenv, _G)\n"
                  "local result = fenv.setfenv(0, { y = 1 })\n"
                  "outcome = table.concat({ tostring(seen == own), tostring(result == fenv.setfenv),\n"
                  "  tostring(fenv.getfenv(loadstring('')) == _G) }, ',')"),
        "");
    EXPECT_EQ(Eval("outcome"), "true,true,true");
}

struct ErrorCase {
    const char* szStatement;
    const char* szError;
};

const ErrorCase kErrorCases[] = {
    { "fenv.getfenv(-1)", "bad argument #1 to 'getfenv' (level must be non-negative)" },
    { "fenv.setfenv(-1, {})", "bad argument #1 to 'setfenv' (level must be non-negative)" },
    { "fenv.getfenv(100)", "bad argument #1 to 'getfenv' (invalid level)" },
    { "fenv.setfenv(100, {})", "bad argument #1 to 'setfenv' (invalid level)" },
    // Levels beyond int are not cut to small ones (2^32 + 1 to 1, 2^32 to 0)
    // or to a valid level on either width.
    { "fenv.getfenv(2^32 + 1)", "bad argument #1 to 'getfenv' (invalid level)" },
    { "fenv.setfenv(2^32, {})", "bad argument #1 to 'setfenv' (invalid level)" },
    { "fenv.getfenv(-2^32)", "bad argument #1 to 'getfenv' (level must be non-negative)" },
    { "fenv.getfenv(0/0)", "bad argument #1 to 'getfenv' (level must be non-negative)" },
    { "fenv.getfenv({})", "bad argument #1 to 'getfenv' (number expected, got table)" },
    { "fenv.setfenv(nil, {})", "bad argument #1 to 'setfenv' (number expected, got nil)" },
    { "fenv.setfenv(print, 1)", "bad argument #2 to 'setfenv' (table expected, got number)" },
    { "fenv.setfenv(function() end)", "bad argument #2 to 'setfenv' (table expected, got no value)" },
};

TEST_F(FenvTest, RaisesOnBadLevelsAndArguments)
{
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.szStatement);
        // The error carries the position of the script line that called.
        EXPECT_EQ(Eval(std::string("errorof(function() local _ = ") + c.szStatement + " end)"),
            std::string("eval:1: ") + c.szError);
    }
}

TEST_F(FenvTest, ALevelLostToATailCallIsInvalid)
{
    ASSERT_EQ(Run("local function callee() local env = fenv.getfenv(2) return env end\n"
                  "local function caller() return callee() end\n"
                  "outcome = errorof(caller)"),
        "");
    EXPECT_EQ(Eval("outcome"), "test:1: bad argument #1 to 'getfenv' (invalid level)");
}

} // namespace
