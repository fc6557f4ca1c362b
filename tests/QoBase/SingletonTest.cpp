/*
 * Exercises the TSingleton template through Manager, whose static counters record constructions
 * and destructions. The singleton's memory comes from the IQoMemery tracker, so the fixture
 * creates the tracker before each test and releases the singleton before the tracker. The cases
 * compare the logged assertion lines and the leak report with lines built from the position of the
 * code in the header.
 */
#include "IQoMemery.h"
#include "LogCapture.h"
#include "SourceLine.h"
#include "TSingleton.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

class Manager : public TSingleton<Manager> {
public:
    Manager() { ++s_constructed; }
    ~Manager() { ++s_destroyed; }
    static int s_constructed;
    static int s_destroyed;
    char m_payload[40] = {};
};

int Manager::s_constructed = 0;
int Manager::s_destroyed = 0;

std::string SingletonAssertLine(const std::string& condition)
{
    // The needle begins with the quote of the string literal and ends with the closing
    // parenthesis, so "s_singleton" cannot match the text for "!s_singleton".
    const int line = RuntimeSourceLine("include/TSingleton.h", "\"*ASSERT(" + condition + ")");
    return "*ASSERT(" + condition + ") in " + std::to_string(line) + " line of include/TSingleton*";
}

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counters are static and would otherwise carry over from the previous test.
        Manager::s_constructed = 0;
        Manager::s_destroyed = 0;
        ASSERT_TRUE(IQoMemery::CreateInstance("Unit"));
    }
    void TearDown() override
    {
        // The instance is a block of the tracker, so it has to go while the tracker still exists.
        Manager::ReleaseSingleton();
        IQoMemery::ReleaseInstance();
    }
};

} // namespace

TEST_F(SingletonTest, SecondCreationKeepsTheFirstInstance)
{
    LogCapture log;
    ASSERT_TRUE(Manager::CreateSingleton());
    Manager* first = Manager::GetSingleton();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_FALSE(Manager::CreateSingleton());
    EXPECT_EQ(log.Lines(), std::vector<std::string> { SingletonAssertLine("!s_singleton") });
    EXPECT_EQ(Manager::GetSingleton(), first);
    EXPECT_EQ(Manager::s_constructed, 1);
}

TEST_F(SingletonTest, AccessorWithoutInstance)
{
    LogCapture log;
    EXPECT_EQ(Manager::GetSingleton(), nullptr);
    EXPECT_FALSE(Manager::HasSingleton());
    // One line for two calls: GetSingleton reports the missing instance, HasSingleton asks
    // silently.
    EXPECT_EQ(log.Lines(), std::vector<std::string> { SingletonAssertLine("s_singleton") });
}

TEST_F(SingletonTest, InstanceIsATrackedBlockOfTheTemplate)
{
    IQoMemery* memory = IQoMemery::GetInstance();
    // Switched on before the creation, so that the instance's block is among those the report
    // covers.
    memory->EnableDumpMemeryLeak(true);
    ASSERT_TRUE(Manager::CreateSingleton());
    std::vector<std::string> lines;
    {
        LogCapture log;
        memory->ReportLeaks();
        lines = log.Lines();
    }
    // Begin, the one live block, End.
    ASSERT_EQ(lines.size(), 3u);
    std::ostringstream expected;
    // The address is printed in hex and the stream is then set back to decimal for the size and
    // the line.
    expected << "Memery Leak: Normal block at 0x" << std::hex
             << reinterpret_cast<uintptr_t>(Manager::GetSingleton()) << std::dec << ", " << sizeof(Manager)
             << " bytes at line:" << RuntimeSourceLine("include/TSingleton.h", "AllocBytes(sizeof(T)")
             << " in file include/TSingleton.";
    EXPECT_EQ(lines[1], expected.str());

    Manager::ReleaseSingleton();
    EXPECT_EQ(Manager::s_destroyed, 1);
    EXPECT_FALSE(Manager::HasSingleton());
    LogCapture log;
    memory->ReportLeaks();
    EXPECT_TRUE(log.Lines().empty());
    Manager::ReleaseSingleton(); // none: nothing
    EXPECT_EQ(Manager::s_destroyed, 1);
}

TEST_F(SingletonTest, CreationFailsWithoutTracker)
{
    IQoMemery::ReleaseInstance();
    LogCapture log;
    EXPECT_FALSE(Manager::CreateSingleton());
    EXPECT_FALSE(Manager::HasSingleton());
    // The missing tracker is noticed before the constructor runs, so no half-made instance is
    // left.
    EXPECT_EQ(Manager::s_constructed, 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("*ASSERT(s_lpQoMemery) in ", 0), 0u);
    ASSERT_TRUE(IQoMemery::CreateInstance("Unit")); // for TearDown
}
