/*
 * Tests how CQoUtil takes its default font name and size from ini/font.ini. The fixture mounts a
 * packaged copy and then creates the singleton; the tests put loose copies over it, call
 * GameFontCreate again, and compare the name, the size and the logged warnings.
 */
#include "LogCapture.h"
#include "MountedRes.h"
#include "QoFileAccess.h"
#include "QoPackFixture.h"
#include "QoUtil.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

const char kWrongSettings[] = "Wrong Font.ini settings!";

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The package must be mounted before the singleton is created, because construction
        // already reads the font setting.
        ASSERT_TRUE(m_res.Mount(
            "ini.pak", { { "ini/font.ini", "[font]\r\nios=Helvetica|18\r\nandroid=Droid Sans|22\r\n" } }));
        ASSERT_TRUE(CQoUtil::CreateSingleton());
        m_util = CQoUtil::GetSingleton();
    }
    void TearDown() override { CQoUtil::ReleaseSingleton(); }

    MountedRes m_res;
    CQoUtil* m_util = nullptr;
};

TEST_F(FontTest, ConstructionReadsThePackagedSetting)
{
    // The file also has an ios line with size 18; the android line is the one used.
    EXPECT_STREQ("Droid Sans", m_util->GetDefaultFontName());
    EXPECT_EQ(22u, m_util->GetFontSize());
}

TEST_F(FontTest, SettingRules)
{
    struct Case {
        const char* text;
        bool result;
        const char* name;
        unsigned size;
        bool warned;
    };
    // The last bar separates name from size, so "A|B|16" gives "A|B" and 16. A missing, zero or
    // non-numeric size falls back to 20 with a warning but still succeeds, whereas an android line
    // with no bar fails and leaves an empty name and size 0.
    const Case cases[] = {
        { "android=Arial|24\r\n", true, "Arial", 24, false },
        { "android=Arial|24\n", true, "Arial", 24, false },
        { "android=Arial|24", true, "Arial", 24, false },
        { "ios=x|1\nandroid=Arial|24\nafter=y|3\n", true, "Arial", 24, false },
        { "android=A|B|16\r\n", true, "A|B", 16, false },
        { "android=|16\n", true, "", 16, false },
        { "android=Arial|", true, "Arial", 20, true },
        { "android=Arial|0\r\n", true, "Arial", 20, true },
        { "android=Arial|big\n", true, "Arial", 20, true },
        { "android=Arial", false, "", 0, true },
        // The bar of a later line does not count.
        { "android=Arial\nios=Helvetica|18\n", false, "", 0, true },
        { "android=Arial\r\nios=Helvetica|18\r\n", false, "", 0, true },
        // A later line ending in CR LF does not stretch an LF-ended one.
        { "android=Arial|24\nios=Helvetica|18\r\n", true, "Arial", 24, false },
        { "font=Arial|24\n", false, "", 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case overwrites the same loose file, which is read in place of the packaged one.
        ASSERT_TRUE(WriteFiles(m_res.Res(), { { "ini/font.ini", c.text } }));
        // A new capture for each case keeps earlier warnings out of the line count below.
        LogCapture log;
        EXPECT_EQ(c.result, m_util->GameFontCreate());
        EXPECT_STREQ(c.name, m_util->GetDefaultFontName());
        EXPECT_EQ(c.size, m_util->GetFontSize());
        EXPECT_EQ(c.warned, log.Has(kWrongSettings));
        EXPECT_EQ(c.warned ? 1u : 0u, log.Lines().size());
    }
}

TEST_F(FontTest, AMissingFileClearsTheSettingWithoutAWarning)
{
    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "ini/font.ini", "android=Patched|30\n" } }));
    ASSERT_TRUE(m_util->GameFontCreate());
    EXPECT_STREQ("Patched", m_util->GetDefaultFontName());
    EXPECT_EQ(30u, m_util->GetFontSize());

    // With the patch copy gone, the next call falls back to the packaged setting.
    ASSERT_EQ(0, std::remove(m_res.Patch("ini/font.ini").c_str()));
    EXPECT_TRUE(m_util->GameFontCreate());
    EXPECT_STREQ("Droid Sans", m_util->GetDefaultFontName());

    // Closing the package removes the last source, so the call fails and clears the earlier
    // values, but logs nothing, unlike a malformed setting.
    QoPackagesClose("ini.pak");
    LogCapture log;
    EXPECT_FALSE(m_util->GameFontCreate());
    EXPECT_STREQ("", m_util->GetDefaultFontName());
    EXPECT_EQ(0u, m_util->GetFontSize());
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
