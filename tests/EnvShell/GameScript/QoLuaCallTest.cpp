// Protected calls into the scripts: error texts, callbacks, traceback.
#include "GameScript/QoLua.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "LuaCallRecorder.h"
#include "LuaHost.h"
#include "ObjectLuaFiles.h"
#include "QoLog.h"
#include "QoPackFixture.h"
#include "TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace {

// Collects what DbgPrtOut writes while it lives.
class DebugOutput {
public:
    // Registers this object's address, so the object must stay where it is while it lives. The
    // destructor clears the capture instead of putting an earlier one back, so two of these should
    // not overlap.
    DebugOutput() { QoLogSetDebugCapture(&DebugOutput::Collect, this); }
    ~DebugOutput() { QoLogSetDebugCapture(nullptr, nullptr); }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    // Static because the capture takes a plain function pointer; the context argument carries the
    // object back in.
    static void Collect(const char* message, void* context)
    {
        static_cast<DebugOutput*>(context)->m_lines.emplace_back(message);
    }
    std::vector<std::string> m_lines;
};

// Boots a Lua host over a package that holds just the class library. Tests reach the host's native
// side through Lua() and its scripts through m_host, and many compare the stack top with BaseTop()
// to show that a call left nothing behind.
class QoLuaCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mounted before the host is made, because the host's start requires these files.
        ASSERT_TRUE(m_res.Mount("script.pak", ObjectLuaFiles()));
        m_host = std::make_unique<LuaHost>();
        ASSERT_TRUE(m_host->Ready());
        L = m_host->State();
    }
    CQoLua* Lua() { return CQoLua::GetSingleton(); }
    // Calls the global `name` through LuaCall.
    int CallGlobal(const char* name)
    {
        // An undefined global pushes nil, which LuaCall then reports as a failed call. The result
        // is 0 on success and nonzero on an error.
        lua_getglobal(L, name);
        return CQoLua::LuaCall(L, 0, 0);
    }

    // Declared before m_host so that it is destroyed after it: the host shuts down while its files
    // are still mounted.
    MountedRes m_res;
    std::unique_ptr<LuaHost> m_host;
    // Borrowed from m_host and dangling once a test resets the host.
    lua_State* L = nullptr;
};

// At 1024 characters the text passes whole; from 1025 on it is cut to 1023, so the longest cut
// text is one shorter than the longest whole one.
TEST_F(QoLuaCallTest, HandlerOutputIsCutOnlyWhenLongerThan1024)
{
    // The handler output is what debug.traceback answers: made the message itself.
    ASSERT_EQ(m_host->Run("debug.traceback = function(message) return message end\n"
                          "function Fail(n) error(string.rep('x', n - 3) .. 'end', 0) end"),
        "");
    // Fail(n) raises n - 3 'x' characters and "end". For 1025 that is 1022 'x' and "end", so the
    // cut to 1023 leaves 1022 'x' and one 'e'.
    const struct {
        int length;
        size_t logged;
    } cases[] = { { 1024, 1024 }, { 1025, 1023 }, { 2000, 1023 } };
    for (const auto& c : cases) {
        // Fresh captures for each case, so the counts of one line below cover a single failure.
        DebugOutput debug;
        LogCapture log;
        lua_getglobal(L, "Fail");
        lua_pushinteger(L, c.length);
        EXPECT_NE(CQoLua::LuaCall(L, 1, 0), 0);
        EXPECT_EQ(lua_gettop(L), m_host->BaseTop());
        ASSERT_EQ(debug.Lines().size(), 1u);
        const std::string& text = debug.Lines()[0];
        const std::string message = std::string(c.length - 3, 'x') + "end";
        EXPECT_EQ(text, message.substr(0, c.logged)) << c.length;
        // The log keeps its own 1023-character limit.
        ASSERT_EQ(log.Lines().size(), 1u);
        // This matters for the 1024 case: the debug output holds the whole text, while the log
        // line lacks its final 'd'.
        EXPECT_EQ(log.Lines()[0], text.substr(0, 1023));
    }
}

TEST_F(QoLuaCallTest, ErrorIsLoggedAsDataWithTheScriptStack)
{
    // The percent signs would be eaten or replaced if the message were ever used as a format
    // string. The chunk name "=game" makes positions read "game:1:".
    ASSERT_EQ(
        m_host->Run("function Inner() error('100% %s %d done') end\nfunction Outer() Inner() end", "=game"),
        "");
    LogCapture log;
    EXPECT_NE(CallGlobal("Outer"), 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string text = log.Lines()[0];
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("game:1: 100% %s %d done\nstack traceback:\n", 0), 0u) << text;
    EXPECT_NE(text.find("game:1: in function 'Inner'"), std::string::npos) << text;
    EXPECT_NE(text.find("game:2: in function"), std::string::npos) << text;
}

// The stack shown starts at the function that raised the error: neither the
// message handler itself nor the caller of the failing function.
TEST_F(QoLuaCallTest, TracebackStartsAtTheFailingFunction)
{
    // Outer calls Inner as a statement, not as a returned tail call, so Outer keeps its own frame
    // in the traceback.
    ASSERT_EQ(
        m_host->Run("function Inner() local t = nil return t.x end\nfunction Outer() Inner() end", "=game"),
        "");
    LogCapture log;
    EXPECT_NE(CallGlobal("Outer"), 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    // Compared whole, so an extra frame above Inner or below Outer would fail. Outer shows as
    // <game:2> because native code called it and Lua has no name for it.
    EXPECT_EQ(log.Lines()[0],
        "game:1: attempt to index local 't' (a nil value)\nstack traceback:\n"
        "\tgame:1: in function 'Inner'\n\tgame:2: in function <game:2>");
}

TEST_F(QoLuaCallTest, NonStringErrorValueLogsAFixedText)
{
    // error({}) raises a table and error() raises nil; neither converts to text.
    ASSERT_EQ(m_host->Run("function Fail() error({}) end\nfunction FailNil() error() end"), "");
    LogCapture log;
    EXPECT_NE(CallGlobal("Fail"), 0);
    // Read before the second failure, which adds a line to this same log.
    EXPECT_EQ(log.Lines(), std::vector<std::string> { "(error object is not a string)" });
    DebugOutput debug;
    EXPECT_NE(CallGlobal("FailNil"), 0);
    EXPECT_EQ(debug.Lines(), std::vector<std::string> { "(error object is not a string)" });
    EXPECT_EQ(lua_gettop(L), m_host->BaseTop());
}

// A failed frame does not switch the processing off: the call is tried again each time, so a
// script that defines OnProcess later is picked up by the next Process.
TEST_F(QoLuaCallTest, MissingOnProcessFailsEveryFrame)
{
    DebugOutput debug;
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_NE(Lua()->Process(), 0);
    ASSERT_EQ(debug.Lines().size(), 3u);
    for (const std::string& line : debug.Lines())
        EXPECT_EQ(line.rfind("attempt to call a nil value", 0), 0u) << line;
    EXPECT_EQ(lua_gettop(L), m_host->BaseTop());
    ASSERT_EQ(m_host->Run("function OnProcess() frames = (frames or 0) + 1 end"), "");
    EXPECT_EQ(Lua()->Process(), 0);
    // The count is 1 because the three earlier frames ran no script function.
    EXPECT_EQ(m_host->Eval("frames"), "1");
}

// Scripts often make reading an undefined global an error (a strict-globals
// module): the host's lookups must not let that error escape into native code,
// and globals served through the metatable are still found.
TEST_F(QoLuaCallTest, GlobalsBehindARaisingMetatableAreLookedUpSafely)
{
    // OnLogin sits in a local table, so it is reachable through __index alone. Any other missing
    // name raises instead of giving nil.
    ASSERT_EQ(m_host->Run("local served = { OnLogin = function(code, data) seen = code .. data end }\n"
                          "setmetatable(_G, { __index = function(_, name)\n"
                          "    if served[name] then return served[name] end\n"
                          "    error('undefined global ' .. name, 2)\n"
                          "end })"),
        "");
    DebugOutput debug;
    // The lookup of OnProcess raises inside __index. The host treats that as a nil global, so the
    // error is the usual one for calling nil.
    EXPECT_NE(Lua()->Process(), 0);
    // With no usable script traceback function the message comes back unchanged.
    EXPECT_EQ(Lua()->Traceback("as it was"), "as it was");
    EXPECT_FALSE(Lua()->Require("anything"));
    EXPECT_TRUE(Lua()->Login(7, "-ok"));
    // rawget passes by the metatable: had Login not run, a plain read of seen would raise instead
    // of giving nil. The callback joins 7 and "-ok".
    EXPECT_EQ(m_host->Eval("rawget(_G, 'seen')"), "7-ok");
    EXPECT_EQ(lua_gettop(L), m_host->BaseTop());
    // Four host calls, two lines: the first belongs to Process, and the successful Login adds
    // none.
    ASSERT_EQ(debug.Lines().size(), 2u);
    EXPECT_EQ(debug.Lines()[0].rfind("attempt to call a nil value", 0), 0u) << debug.Lines()[0];
}

// A missing or non-function global returns the message as it came, with null becoming an empty
// string. A function's result is used if it converts to text, so 42 gives "42" and a table gives
// "". If the function itself raises, the original message is kept.
TEST_F(QoLuaCallTest, TracebackUsesTheScriptGlobalWhenItIsAFunction)
{
    const struct {
        const char* script;
        const char* message;
        const char* expected;
    } cases[] = {
        { "__G__TRACKBACK__ = nil", "plain", "plain" },
        { "__G__TRACKBACK__ = nil", nullptr, "" },
        { "__G__TRACKBACK__ = 'not a function'", "plain", "plain" },
        { "function __G__TRACKBACK__(m) return 'seen: ' .. m end", "msg", "seen: msg" },
        { "function __G__TRACKBACK__(m) return 42 end", "msg", "42" },
        { "function __G__TRACKBACK__(m) return {} end", "msg", "" },
        { "function __G__TRACKBACK__(m) error('inside') end", "msg", "msg" },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(m_host->Run(c.script), "");
        EXPECT_EQ(Lua()->Traceback(c.message), c.expected) << c.script;
        EXPECT_EQ(lua_gettop(L), m_host->BaseTop()) << c.script;
    }
}

TEST_F(QoLuaCallTest, EngineLogReachesTheScriptTracebackWhileTheHostLives)
{
    // Stores its argument in a global, since the function returns nothing that could be checked.
    ASSERT_EQ(m_host->Run("function __G__TRACKBACK__(m) engineSaw = m end"), "");
    LogCapture log;
    // The script gets the finished text: %s becomes a.png and %d%% becomes 5%.
    EngineWriteLog("texture %s missing (%d%%)", "a.png", 5);
    EXPECT_EQ(m_host->Eval("engineSaw"), "texture a.png missing (5%)");
    // With a live host the text went to the script function and not to the log.
    EXPECT_TRUE(log.Lines().empty());

    // From here L is dangling. The engine text has no script to go to, so it lands in the log,
    // along with the assertion about the absent singleton.
    m_host.reset();
    EngineWriteLog("after %s", "host");
    EXPECT_TRUE(HasLineLike(log, "*ASSERT(s_singleton) in <N> line of include/TSingleton*"));
    EXPECT_TRUE(log.Has("after host"));
}

// Each row pairs a native call with the exact script call it must cause, name and arguments
// included. The names often differ between the two sides, as with OnFBShareRst and SetFBShareRst.
// Startup has no row, because it must load a module first; the next test covers it.
TEST_F(QoLuaCallTest, EachHostEventCallsItsGlobalWithItsArguments)
{
    ASSERT_EQ(m_host->Run(std::string(kLuaCallRecorder)
                  + "RecordCallsTo({ 'OnLogin', 'OnLogout', 'OnKeyboardInput', 'OnPackageUpdateFinish',\n"
                    "  'OnAPPItemBuyed', 'OnDeviceToken', 'StartIndicatorView', 'StopIndicatorView',\n"
                    "  'OnServerLst', 'OnEnterBackground', 'OnEnterForeground', 'CloseCallboard',\n"
                    "  'Transmit', 'SetFBShareRst', 'SetSdkFuncStatus', 'OnMemoryLow',\n"
                    "  'OnNetworkStatusChanged', 'ChangeGameViewSize', 'OnSwitchConsole', 'CheckOperate',\n"
                    "  'OnSysStartup', 'OnProcess', 'OnSysShutdown' })\n"),
        "");
    // Three bytes with a zero in the middle. Code that measured the text up to its terminator
    // would pass on just "a", and the Login and Transmit rows would fail.
    const StringT bytes("a\0b", 3);
    const struct {
        const char* expected;
        // Some calls answer true for success and others 0. The lambdas turn true into 0, so one
        // comparison serves all rows.
        std::function<int(CQoLua*)> call;
    } cases[] = {
        { "OnLogin(7, \"a\\0b\")", [&](CQoLua* q) { return q->Login(7, bytes) ? 0 : 1; } },
        { "OnLogout()", [](CQoLua* q) { return q->Logout() ? 0 : 1; } },
        { "OnKeyboardInput(13)", [](CQoLua* q) { return q->KeyboardInput(13); } },
        { "OnPackageUpdateFinish()", [](CQoLua* q) { return q->PackageUpdateFinish() ? 0 : 1; } },
        { "OnAPPItemBuyed(\"gem.pack\")", [](CQoLua* q) { return q->APPItemBuyed("gem.pack"); } },
        { "OnDeviceToken(1, \"tok\")", [](CQoLua* q) { return q->DeviceToken(1, "tok"); } },
        { "StartIndicatorView()", [](CQoLua* q) { return q->StartIndicatorView(); } },
        { "StopIndicatorView()", [](CQoLua* q) { return q->StopIndicatorView(); } },
        { "OnServerLst(\"s1;s2\")", [](CQoLua* q) { return q->OnServerLst("s1;s2"); } },
        { "OnEnterBackground()", [](CQoLua* q) { return q->OnApplicationEnterBackground(); } },
        { "OnEnterForeground()", [](CQoLua* q) { return q->OnApplicationEnterForeground(); } },
        { "CloseCallboard()", [](CQoLua* q) { return q->CloseCallboard(); } },
        { "Transmit(-1, 2, \"a\\0b\")", [&](CQoLua* q) { return q->Transmit(-1, 2, bytes); } },
        { "SetFBShareRst(\"ok\")", [](CQoLua* q) { return q->OnFBShareRst("ok"); } },
        { "SetSdkFuncStatus(\"pay\", 1)", [](CQoLua* q) { return q->SetSdkFuncStatus("pay", 1); } },
        { "OnMemoryLow(2)", [](CQoLua* q) { return q->OnMemoryLow(2); } },
        { "OnNetworkStatusChanged(1, 3)", [](CQoLua* q) { return q->OnNetworkStatusChanged(1, 3); } },
        { "ChangeGameViewSize(960, 640)", [](CQoLua* q) { return q->ChangeGameViewSize(960, 640); } },
        { "OnSwitchConsole()", [](CQoLua* q) { return q->SwitchConsole(); } },
        { "CheckOperate()", [](CQoLua* q) { return q->CheckOperate() ? 0 : 1; } },
        { "OnProcess()", [](CQoLua* q) { return q->Process(); } },
        { "OnSysShutdown()", [](CQoLua* q) { return q->Shutdown(); } },
    };
    for (const auto& c : cases) {
        // Discards what was recorded earlier, so the comparison below sees this row's call alone.
        TakeLuaCalls(L);
        EXPECT_EQ(c.call(Lua()), 0) << c.expected;
        EXPECT_EQ(TakeLuaCalls(L), std::vector<std::string> { c.expected });
        EXPECT_EQ(lua_gettop(L), m_host->BaseTop()) << c.expected;
    }
    // A raising callback is a failure for the native caller.
    ASSERT_EQ(m_host->Run("function OnLogout() error('no') end\nfunction CheckOperate() error('no') end\n"
                          "function OnMemoryLow() error('no') end"),
        "");
    // The failure shows in each method's own convention: false from Logout and CheckOperate,
    // nonzero from OnMemoryLow.
    EXPECT_FALSE(Lua()->Logout());
    EXPECT_FALSE(Lua()->CheckOperate());
    EXPECT_NE(Lua()->OnMemoryLow(1), 0);
}

// Startup loads the HostAdapter module and then calls OnSysStartup; a failure in either step makes
// it answer false.
TEST_F(QoLuaCallTest, StartupNeedsTheStartModuleBeforeOnSysStartup)
{
    // The callback already exists, yet started stays nil: without the module Startup gives up
    // before calling it.
    ASSERT_EQ(m_host->Run("function OnSysStartup() started = true end"), "");
    EXPECT_FALSE(Lua()->Startup());
    EXPECT_EQ(m_host->Eval("started"), "nil");

    ASSERT_TRUE(WriteFiles(
        m_res.Patch(), { { "script/HostAdapter.lua", "function OnSysStartup() started = true end" } }));
    EXPECT_TRUE(Lua()->Startup());
    EXPECT_EQ(m_host->Eval("started"), "true");

    ASSERT_TRUE(WriteFiles(
        m_res.Patch(), { { "script/HostAdapter.lua", "function OnSysStartup() error('x') end" } }));
    // require caches modules by name. Without this the rewritten file would not be read, the old
    // OnSysStartup would run again and Startup would succeed.
    ASSERT_EQ(m_host->Run("package.loaded.HostAdapter = nil"), "");
    EXPECT_FALSE(Lua()->Startup());
}

// Both failures answer false, and the log tells them apart: bad is found but raises while it runs,
// absent is not found at all.
TEST_F(QoLuaCallTest, RequireAnswersWhetherTheModuleLoaded)
{
    ASSERT_TRUE(WriteFiles(m_res.Patch(),
        { { "script/Net/ok.lua", "okLoaded = true" }, { "script/Net/bad.lua", "error('top')" } }));
    LogCapture log;
    EXPECT_TRUE(Lua()->Require("ok"));
    EXPECT_EQ(m_host->Eval("okLoaded"), "true");
    EXPECT_FALSE(Lua()->Require("bad"));
    EXPECT_FALSE(Lua()->Require("absent"));
    EXPECT_TRUE(log.Contains("script/Net/bad.lua:1: top"));
    EXPECT_TRUE(log.Contains("module 'absent' not found:"));
}

TEST_F(QoLuaCallTest, DestroyingTheHostShutsTheScriptsDownThenClosesTheState)
{
    TempDir dir;
    const std::string trace = dir / "trace.txt";
    // The trace goes to a file because the Lua state is gone when it is read. Each note appends
    // and closes the file, so the text is written out at once. The global keep holds the proxy, so
    // its __gc runs when the state closes, not at an earlier collection.
    ASSERT_EQ(m_host->Run("local path = '" + trace
                  + "'\n"
                    "local function note(text) local f = io.open(path, 'a'); f:write(text); f:close() end\n"
                    "function OnSysShutdown() note('shutdown;') end\n"
                    "keep = newproxy(true); getmetatable(keep).__gc = function() note('closed;') end\n"),
        "");
    m_host.reset();
    // Fixes the order and also that each step happens once.
    EXPECT_EQ(ReadFileText(trace), "shutdown;closed;");
}

TEST_F(QoLuaCallTest, MemoryUsedFollowsTheState)
{
    const int before = Lua()->GetMemUsed();
    EXPECT_GT(before, 0);
    ASSERT_EQ(m_host->Run("big = string.rep('m', 4 * 1024 * 1024)"), "");
    // The answer is in kilobytes: the string of 4 * 1024 * 1024 bytes must add at least 4096. The
    // global big keeps it from being collected before the reading.
    EXPECT_GE(Lua()->GetMemUsed(), before + 4 * 1024);
}

// Unlike LuaCall, DbgDecoda reports no script error: the log stays empty and the stack is balanced
// after the failure.
TEST_F(QoLuaCallTest, DbgDecodaCallsTheScriptAndDropsItsErrors)
{
    ASSERT_EQ(m_host->Run("function DbgDecoda(text) decoded = text end"), "");
    DbgDecoda(L, "packet 1");
    EXPECT_EQ(m_host->Eval("decoded"), "packet 1");

    LogCapture log;
    ASSERT_EQ(m_host->Run("function DbgDecoda(text) error('bad packet') end"), "");
    DbgDecoda(L, "packet 2");
    EXPECT_EQ(lua_gettop(L), m_host->BaseTop());
    EXPECT_TRUE(log.Lines().empty());

    // Two bad calls: a null state with a text, then a valid state with a null text. The cast gives
    // both list elements one type, without which the loop would not compile.
    for (lua_State* state : { static_cast<lua_State*>(nullptr), L }) {
        LogCapture check;
        DbgDecoda(state, state ? nullptr : "packet");
        EXPECT_EQ(CountLinesLike(check, "*IF_NOT(L && pszStr)* in EnvShell/GameScript/QoLua, <N>"), 1u);
        // Together with the count above, this shows that the failed check writes its one line and
        // nothing else.
        EXPECT_EQ(check.Lines().size(), 1u);
    }
}

} // namespace
