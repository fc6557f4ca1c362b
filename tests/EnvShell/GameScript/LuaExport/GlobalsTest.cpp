// The global functions as their effects show: the log gets the script's text
// verbatim, the clock and the extractor are the native ones, and QoGetStr
// without string resources answers "".
#include "LogCapture.h"
#include "LuaHost.h"
#include "ProgramRun.h"
#include "QoLog.h"
#include "QoPackFixture.h"
#include "QoTime.h"
#include "ScriptEnvFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

void Collect(const char* message, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(message);
}

using GlobalsTest = ScriptEnvFixture;

// Format marks in a script's text are data: a printf-style reading of
// "%s %d %n" would read missing arguments.
TEST_F(GlobalsTest, LogFunctionsWriteTheTextVerbatim)
{
    LogCapture log;
    std::vector<std::string> debug;
    QoLogSetDebugCapture(&Collect, &debug);
    EXPECT_EQ("", Run("WriteLog('100% sure: %s %d %n') DbgPrtOut('out %s %n') DbgPrtCon('con %s %n')"));
    EXPECT_EQ("", Run("WriteLog(42) DbgPrtOut(nil)"));
    QoLogSetDebugCapture(nullptr, nullptr);
    EXPECT_TRUE(log.Has("100% sure: %s %d %n"));
    EXPECT_TRUE(log.Has("42"));
    EXPECT_EQ((std::vector<std::string> { "out %s %n", "" }), debug);
}

// The text is zero-terminated: what follows a zero byte is not written.
TEST_F(GlobalsTest, WriteLogStopsAtAZeroByte)
{
    LogCapture log;
    EXPECT_EQ("", Run("WriteLog('before\\0after')"));
    EXPECT_TRUE(log.Has("before"));
    EXPECT_FALSE(log.Contains("after"));
}

uint32_t LateClock()
{
    return 4294967295u;
}

TEST_F(GlobalsTest, TimeGetTimeIsTheSharedClockAsAnUnsignedNumber)
{
    QoSetTimeSource(&LateClock);
    EXPECT_EQ("", Run("clock = TimeGetTime()"));
    QoSetTimeSource(nullptr);
    EXPECT_EQ("", Run("assert(clock == 4294967295, tostring(clock))"));
}

TEST_F(GlobalsTest, QoUnzipExtractsIntoTheFolderAndAnswersTheExitCode)
{
    TempDir src;
    ASSERT_TRUE(WriteFiles(src.Path(), { { "inner/a.txt", "zipped text" } }));
    const ProgramRun zip = RunProgramIn(src.Path(), "zip", { "-q", "-r", Doc() + "pack.zip", "inner" });
    ASSERT_EQ(0, zip.status) << zip.err;
    ASSERT_TRUE(std::filesystem::create_directories(Doc() + "out"));
    testing::internal::CaptureStdout();
    EXPECT_EQ("", Run("code = QoUnzip(TEST_DOC .. 'pack.zip', TEST_DOC .. 'out')"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ("", Run("assert(code == 0, tostring(code))"));
    EXPECT_EQ("zipped text", ReadFileText(Doc() + "out/inner/a.txt"));
    EXPECT_EQ("", Run("assert(QoUnzip(TEST_DOC .. 'absent', TEST_DOC .. 'out') == 1)"));
}

// Without the utility singleton there are no string resources.
TEST(GlobalsWithoutResources, QoGetStrAnswersEmpty)
{
    LuaHost host;
    ASSERT_TRUE(host.Ready());
    EXPECT_EQ("", host.Eval("QoGetStr(1001)"));
    EXPECT_EQ("string", host.Eval("type(QoGetStr(1001))"));
}

} // namespace
