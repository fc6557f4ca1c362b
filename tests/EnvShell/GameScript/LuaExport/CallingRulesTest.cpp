// The calling rules every entry follows, with the texts exactly as tolua++
// raises them.
#include "LogCapture.h"
#include "ScriptEnvFixture.h"

#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

namespace {

class CallingRulesTest : public ScriptEnvFixture {
protected:
    // The message `call` raises, without the position the library puts first
    // when a script called the entry directly ("test:1: "; a class call or a
    // field assignment reaches it through the library's own functions and
    // has none); "" when it returns.
    std::string Raised(const std::string& call)
    {
        const std::string message = Run(call);
        const std::string position = "test:1: ";
        return message.compare(0, position.size(), position) == 0 ? message.substr(position.size()) : message;
    }
};

// The binding's "#f" mark becomes the library's argument line: position, what
// came, what was expected ("[no object]" for a missing or surplus one).
TEST_F(CallingRulesTest, AWrongArgumentRaisesTheExpandedFunctionError)
{
    struct Case {
        const char* call;
        const char* message;
    };
    for (const Case& c : {
             Case { "QoGetStr({})",
                 "error in function 'QoGetStr'.\n     argument #1 is 'table'; 'number' expected.\n" },
             Case { "QoGetStr()",
                 "error in function 'QoGetStr'.\n     argument #1 is '[no object]'; 'number' expected.\n" },
             Case { "QoGetStr(1, 2)",
                 "error in function 'QoGetStr'.\n     argument #2 is 'number'; '[no object]' expected.\n" },
             Case { "WriteLog({})",
                 "error in function 'WriteLog'.\n     argument #1 is 'table'; 'string' expected.\n" },
             // A static member checks that it is called on its class table.
             Case { "CQoUtil.GetPlatform({})",
                 "error in function 'GetPlatform'.\n     argument #1 is 'table'; 'CQoUtil' expected.\n" },
             Case { "CQoUtil:GetSingleton():GetCurrentMem(1)",
                 "error in function 'GetCurrentMem'.\n     argument #2 is 'number'; '[no object]' "
                 "expected.\n" },
         }) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.message, Raised(c.call));
    }
}

// nil passes a pointer check: the method then finds its receiver null.
TEST_F(CallingRulesTest, ANullReceiverRaisesInvalidSelf)
{
    EXPECT_EQ("invalid 'self' in function 'GetCurrentMem'", Raised("CQoUtil.GetCurrentMem(nil)"));
    EXPECT_EQ("invalid 'self' in function 'GetDefaultFontName'", Raised("CQoUtil.GetDefaultFontName(nil)"));
}

// The three ways of creating report the same entry name.
TEST_F(CallingRulesTest, EveryConstructorFormRaisesTheNewError)
{
    for (const char* call :
        { "CQoUtil.SALT_KEY_INFO:new(1)", "CQoUtil.SALT_KEY_INFO:new_local(1)", "CQoUtil.SALT_KEY_INFO(1)",
            "QoPoint:new({})", "QoPoint:new_local({})", "QoPoint({})", "QoPoint(1)" }) {
        SCOPED_TRACE(call);
        const std::string message = Raised(call);
        EXPECT_EQ(0u, message.find("error in function 'new'.\n     argument #")) << message;
    }
}

TEST_F(CallingRulesTest, AFieldSetterChecksTheValueType)
{
    EXPECT_EQ("invalid type in variable assignment.\n     value is 'table'; 'number' expected.\n",
        Raised("CQoUtil:GetSingleton():GetCurrentMem().uMemUsed = {}"));
    EXPECT_EQ("invalid type in variable assignment.\n     value is 'table'; 'string' expected.\n",
        Raised("CQoUtil.SALT_KEY_INFO().strKey = {}"));
}

// Reg by reference is declared last and tried first; nil does not fit it and
// falls back to the pointer form, which refuses the missing handler.
TEST_F(CallingRulesTest, AnOverloadFallsBackToTheEarlierForm)
{
    LogCapture log;
    EXPECT_EQ("", Run("local e = QoEvent() registered = e:Reg(nil)"));
    EXPECT_TRUE(log.Contains("pEvtFunc"));
    lua_State* L = State();
    lua_getglobal(L, "registered");
    EXPECT_EQ(LUA_TBOOLEAN, lua_type(L, -1));
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    // Neither form takes a table: the first form's error is raised.
    EXPECT_EQ(0u, Raised("QoEvent():Reg({})").find("error in function 'Reg'.\n     argument #2 is 'table'"));
}

} // namespace
