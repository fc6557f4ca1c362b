// Opening XML files through the file access layer.

#include "LeakScope.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "MountedRes.h"
#include "QoPackFixture.h"
#include "QoXml.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Begins with the UTF-8 byte order mark, which has to be skipped for the root to be found.
const char kSalt[] = "\xEF\xBB\xBF<salt key=\"packaged\" n=\"2\"><v>text</v></salt>";

class QoXmlPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The package holds one good file, one empty and one with an unclosed tag. If mounting
        // fails, the test body is not run.
        ASSERT_TRUE(m_res.Mount(
            "ini.pak", { { "ini/salt.xml", kSalt }, { "ini/empty.xml", "" }, { "ini/bad.xml", "<a>" } }));
    }

    MountedRes m_res;
};

TEST_F(QoXmlPackageTest, ReadsThePackagedFile)
{
    // The documents live in an inner block, so they are gone before the tracked blocks are
    // counted.
    LeakScope tracked;
    {
        CQoXmlDoc doc;
        CQoXmlNode* root = doc.Open("ini/salt.xml", true);
        ASSERT_NE(nullptr, root);
        EXPECT_EQ("salt", root->GetName());
        EXPECT_EQ("packaged", root->GetAttrValue("key"));
        // Attributes can also be read by index, counted from 0, so 1 is "n".
        EXPECT_EQ("2", root->GetAttrValue(1));
        ASSERT_NE(nullptr, root->GetNodeByName("v"));
        EXPECT_EQ("text", root->GetNodeByName("v")->GetValue());
        EXPECT_EQ("ini/salt.xml", doc.GetFilePath());
        // The disk form looks for the same path on disk, where there is none.
        CQoXmlDoc disk;
        EXPECT_EQ(nullptr, disk.Open("ini/salt.xml"));
    }
    EXPECT_TRUE(tracked.LiveBlocks().empty());
}

TEST_F(QoXmlPackageTest, PatchFolderCopyWins)
{
    // The patch folder holds the same relative path as the package, and the value read shows which
    // copy was opened.
    ASSERT_TRUE(WriteFiles(m_res.Patch(), { { "ini/salt.xml", "<salt key=\"patched\"/>" } }));
    CQoXmlDoc doc;
    CQoXmlNode* root = doc.Open("ini/salt.xml", true);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ("patched", root->GetAttrValue("key"));
}

TEST_F(QoXmlPackageTest, UnreadableFilesGiveNull)
{
    struct Case {
        const char* path;
        bool parseError;
    };
    // Missing and empty files give null without a parse message; only the unclosed tag logs one.
    for (const Case& c : { Case { "ini/missing.xml", false }, Case { "ini/empty.xml", false },
             Case { "ini/bad.xml", true } }) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        CQoXmlDoc doc;
        EXPECT_EQ(nullptr, doc.Open(c.path, true));
        EXPECT_EQ(0u, doc.GetSize());
        EXPECT_EQ(c.parseError, log.Contains("QoXml : Xml parse falied!"));
    }
    LogCapture log;
    CQoXmlDoc doc;
    // An empty path is caught by a check of its own, which logs its condition.
    EXPECT_EQ(nullptr, doc.Open("", true));
    EXPECT_TRUE(HasCheckLine(log, "!strFile.empty()", "QoUtil/src/QoXml"));
}

} // namespace
