/*
 * Checks the text the QoCheck macros log and when they run their failure path. Each case opens a
 * LogCapture, trips a macro on a known line, and compares the captured lines with text built from
 * ThisPath and that line number. GuardedStep passes its macro's line out through g_guardLine, so
 * its caller must read that after the call.
 */
#include "QoCheck.h"

#include "LogCapture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// This file's path as the check lines carry it: tests keep their full
// __FILE__ (only runtime/ is mapped away), minus the extension.
std::string ThisPath()
{
    // Four characters are the length of ".cpp", so the name of this source must keep that
    // extension.
    std::string path = __FILE__;
    return path.substr(0, path.size() - 4);
}

int g_guardLine = 0;

int GuardedStep(int value)
{
    // Must stay directly above the macro: the + 1 stands for the next source line.
    g_guardLine = __LINE__ + 1;
    QO_IF_NOT_RETURN(value > 0, -1);
    return value;
}

} // namespace

TEST(QoCheck, SourcePathDropsOnlyTheExtension)
{
    // sizeof of a literal counts its terminating null, so the buffer can hold the whole path even
    // when nothing is dropped, as with "dir.d/NoExt".
    static constexpr Qo::detail::SourcePath<sizeof("QoBase/src/QoMemery.cpp")> kCpp(
        "QoBase/src/QoMemery.cpp");
    static constexpr Qo::detail::SourcePath<sizeof("include/TSingleton.h")> kHeader("include/TSingleton.h");
    static constexpr Qo::detail::SourcePath<sizeof("dir.d/NoExt")> kNoExt("dir.d/NoExt");
    static constexpr Qo::detail::SourcePath<sizeof("a/b.tar.gz")> kTwoDots("a/b.tar.gz");
    EXPECT_STREQ(kCpp.text, "QoBase/src/QoMemery");
    EXPECT_STREQ(kHeader.text, "include/TSingleton");
    EXPECT_STREQ(kNoExt.text, "dir.d/NoExt");
    EXPECT_STREQ(kTwoDots.text, "a/b.tar");
    EXPECT_EQ(QO_SOURCE_PATH, ThisPath());
}

TEST(QoCheck, AssertionLineOnlyWhenFalse)
{
    LogCapture log;
    const int two = 2;
    QO_ASSERT(two == 2);
    EXPECT_TRUE(log.Lines().empty());
    const int line = __LINE__ + 1;
    QO_ASSERT(two == 3);
    EXPECT_EQ(log.Lines(),
        std::vector<std::string> {
            "*ASSERT(two == 3) in " + std::to_string(line) + " line of " + ThisPath() + "*" });
}

TEST(QoCheck, CheckLinePutsPathBeforeLine)
{
    LogCapture log;
    EXPECT_EQ(GuardedStep(5), 5);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(GuardedStep(0), -1);
    EXPECT_EQ(log.Lines(),
        std::vector<std::string> {
            "*IF_NOT(value > 0)* in " + ThisPath() + ", " + std::to_string(g_guardLine) });
}

TEST(QoCheck, IfNotRunsItsBlockOnlyOnFailure)
{
    LogCapture log;
    int ran = 0;
    for (const bool ok : { true, false, true }) {
        QO_IF_NOT(ok)
        {
            ++ran;
        }
    }
    EXPECT_EQ(ran, 1);
    const int line = __LINE__ + 1;
    // ran is 1 here, so the condition fails and the block raises it to 2. The bare % shows that
    // the text is not read as a format string.
    QO_IF_NOT_TEXT(ran == 0, "custom text 100%")
    {
        ++ran;
    }
    EXPECT_EQ(ran, 2);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // rfind from position 0 is a starts-with test; the line number after the prefix is left open.
    EXPECT_EQ(lines[0].rfind("*IF_NOT(ok)* in " + ThisPath() + ", ", 0), 0u);
    EXPECT_EQ(lines[1], "*IF_NOT(custom text 100%)* in " + ThisPath() + ", " + std::to_string(line));
}
