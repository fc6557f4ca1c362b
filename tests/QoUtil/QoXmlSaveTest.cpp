/*
 * Tests how CQoXmlDoc writes its tree to disk. Documents are parsed from text or built node by
 * node, saved into a temporary folder, and then compared byte for byte or loaded again and
 * compared as trees. rapidxml's printer is the reference for the layout, apart from the line
 * breaks between attributes. The later tests turn to the file itself: which path is used, what
 * happens to the old content, and what remains when a write is cut short through
 * QoXmlInjectWriteFailure.
 */
#include "IQoMemery.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "QoCheck.h"
#include "QoXml.h"
#include "TempDir.h"
#include "XmlTreeCompare.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>
#include <string>
#include <vector>

namespace {

// FromBuffer takes a writable text ending in a zero byte. The caller owns the storage, so the
// buffer outlives this call together with the document.
CQoXmlNode* Parse(CQoXmlDoc& doc, const std::string& text, std::vector<char>& storage)
{
    storage.assign(text.begin(), text.end());
    storage.push_back('\0');
    return doc.FromBuffer(storage.data());
}

// What the save wrote, read back into a fresh document.
::testing::AssertionResult ReloadsAs(const std::string& path, const CQoXmlDoc& expected)
{
    CQoXmlDoc reloaded;
    if (!reloaded.Open(path))
        return ::testing::AssertionFailure() << "cannot reload " << path;
    return SameTree(reloaded, expected);
}

// rapidxml's own printer with default flags: the layout ours follows.
std::string RapidPrint(const std::string& text)
{
    // rapidxml parses in place: it changes the buffer and its nodes point into it, so the buffer
    // must stay until printing is done.
    std::vector<char> storage(text.begin(), text.end());
    storage.push_back('\0');
    rapidxml::xml_document<char> parsed;
    parsed.parse<rapidxml::parse_default>(storage.data());
    std::string out;
    rapidxml::print(std::back_inserter(out), parsed);
    return out;
}

// The order is up to the file system; callers expect one name or none, so it does not matter. A
// leftover partial file would show up here.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class QoXmlSave : public ::testing::Test {
protected:
    // Takes back a write limit that a test set but did not use up, so it cannot hit the save of a
    // later test.
    ~QoXmlSave() override { QoXmlInjectWriteFailure(-1); }
    TempDir m_dir;
};

} // namespace

TEST_F(QoXmlSave, EachAttributeAfterTheFirstOnItsOwnLine)
{
    CQoXmlDoc doc;
    std::vector<char> text;
    ASSERT_NE(Parse(doc,
                  "<root a=\"1\" b=\"2\" c=\"3\"><item k=\"v\">text</item><empty/>"
                  "<group x=\"\" y=\"it's\"><leaf/></group></root>",
                  text),
        nullptr);
    const std::string path = m_dir / "out.xml";
    ASSERT_TRUE(doc.Save(path));
    // Attribute lines get two tabs whatever the depth of the tag: "b" of the root and "y" of the
    // nested group stand in the same column. A blank line ends the document.
    EXPECT_EQ(ReadFileText(path),
        "<root a=\"1\"\n"
        "\t\tb=\"2\"\n"
        "\t\tc=\"3\">\n"
        "\t<item k=\"v\">text</item>\n"
        "\t<empty/>\n"
        "\t<group x=\"\"\n"
        "\t\ty=\"it's\">\n"
        "\t\t<leaf/>\n"
        "\t</group>\n"
        "</root>\n"
        "\n");
}

// Apart from the attribute lines, the text is exactly what rapidxml prints.
// Documents with several attributes on a tag stay shallow, so that "\n\t\t"
// in their text can only be an attribute break.
TEST_F(QoXmlSave, LayoutMatchesRapidxmlPrinter)
{
    struct Case {
        const char* text;
        bool joinAttributeLines;
    };
    // The flag is set where a tag has several attributes. It must stay off for the nested third
    // case: there "\n\t\t" is the indent of <c>, and joining would damage it.
    const Case cases[] = {
        { "<a/>", false },
        { "<a>text</a>", false },
        { "<a k=\"1\"><b><c j=\"2\">deep</c></b><d/></a>", false },
        { "<a>mixed<b><c/>inner</b>tail</a>", false },
        { "<a>\n  <b>  padded  </b>\n</a>", false },
        { "<a><![CDATA[keep <raw> & \"as is\"]]><b><c/></b></a>", false },
        { "<a x=\"1\" y=\"2\"><b z=\"3\" w=\"4\"/>text</a>", true },
        { "<a v='say \"hi\"' w=\"it's\" u=\"&lt;&amp;&gt;\">&lt;&quot;&apos;&amp;&gt;</a>", true },
        { "<first/><second n=\"1\" m=\"2\"/>", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CQoXmlDoc doc;
        std::vector<char> text;
        ASSERT_NE(Parse(doc, c.text, text), nullptr);
        const std::string path = m_dir / "layout.xml";
        ASSERT_TRUE(doc.Save(path));
        StringT saved = ReadFileText(path);
        if (c.joinAttributeLines)
            saved.ReplaceStr("\n\t\t", " ");
        // RapidPrint parses the original text afresh, so the expected layout owes nothing to our
        // own parser.
        EXPECT_EQ(saved, RapidPrint(c.text));
    }
}

TEST_F(QoXmlSave, NodeKindsTheParserDoesNotCreate)
{
    CQoXmlDoc doc;
    // These kinds are built by hand and handed over with AppendNode; the test does not delete
    // them.
    CQoXmlNode* declaration = QO_NEW(CQoXmlNode, QOXML_DECLARATION);
    declaration->AppendAttr("version", "1.0");
    declaration->AppendAttr("encoding", "utf-8");
    doc.AppendNode(declaration);
    CQoXmlNode* doctype = QO_NEW(CQoXmlNode, QOXML_DOCTYPE);
    doctype->SetValue("cfg");
    doc.AppendNode(doctype);
    CQoXmlNode* root = doc.CreateNode("cfg", "");
    CQoXmlNode* comment = QO_NEW(CQoXmlNode, QOXML_COMMENT);
    comment->SetValue(" note \"x\" ");
    root->AppendNode(comment);
    CQoXmlNode* pi = QO_NEW(CQoXmlNode, QOXML_PI);
    pi->SetName("app");
    pi->SetValue("go");
    root->AppendNode(pi);
    // 42 is no known node kind. Such a node is written as text, with its value escaped: "a<b"
    // becomes "a&lt;b".
    CQoXmlNode* odd = QO_NEW(CQoXmlNode, 42);
    odd->SetValue("a<b");
    root->AppendNode(odd);
    // An element with a value but no child nodes is printed on one line, with the value between
    // its tags.
    root->AppendNode(QO_NEW(CQoXmlNode, "v", "only value"));

    const std::string path = m_dir / "kinds.xml";
    ASSERT_TRUE(doc.Save(path));
    EXPECT_EQ(ReadFileText(path),
        "<?xml version=\"1.0\"\n"
        "\t\tencoding=\"utf-8\"?>\n"
        "<!DOCTYPE cfg>\n"
        "<cfg>\n"
        "\t<!-- note \"x\" -->\n"
        "\t<?app go?>\n"
        "\ta&lt;b\n"
        "\t<v>only value</v>\n"
        "</cfg>\n"
        "\n");
}

// A value holding a quote followed by a blank is printed inside apostrophes;
// it must come back unchanged, as must every character that needs a reference.
TEST_F(QoXmlSave, ValuesRoundTrip)
{
    CQoXmlDoc doc;
    CQoXmlNode* root = doc.CreateNode("root", "");
    root->AppendAttr("first", "plain");
    root->AppendAttr("quoted", "say \"hi\" now");
    // Holds a quote followed by a blank and an apostrophe too, so the apostrophe itself needs a
    // reference inside the apostrophes.
    root->AppendAttr("both", "it's \"x\" y");
    root->AppendAttr("marks", "<a & b> 'c'");
    root->AppendAttr("blank", "\" ");
    CQoXmlNode* item = QO_NEW(CQoXmlNode, "item", "<tag> & \"q\" 'a'");
    // A loaded element has its text both as its own value and as a data child. The tree is built
    // the same way, or it would differ from the reloaded one.
    item->AppendNode(QO_NEW(CQoXmlNode, QOXML_DATA));
    item->GetNode(0)->SetValue(item->GetValue());
    root->AppendNode(item);

    const std::string path = m_dir / "values.xml";
    ASSERT_TRUE(doc.Save(path));
    const std::string saved = ReadFileText(path);
    EXPECT_NE(saved.find("\n\t\tquoted='say \"hi\" now'"), std::string::npos) << saved;
    EXPECT_TRUE(ReloadsAs(path, doc));
}

TEST_F(QoXmlSave, SavedDocumentLoadsBackToTheSameTree)
{
    CQoXmlDoc doc;
    std::vector<char> text;
    ASSERT_NE(Parse(doc,
                  "<save ver=\"2\" user=\"p1\"><vars><var name=\"a\" value=\"1\"/>"
                  "<var name=\"b\" value=\"x y\"/></vars><note>some &amp; text</note>"
                  "<list><i>1</i><i>2</i><i/></list></save>",
                  text),
        nullptr);
    const std::string path = m_dir / "tree.xml";
    ASSERT_TRUE(doc.Save(path));
    EXPECT_TRUE(ReloadsAs(path, doc));
}

TEST_F(QoXmlSave, EmptyPathUsesTheOpenedFile)
{
    const std::string path = m_dir / "opened.xml";
    ASSERT_TRUE(WriteFileText(path, "<r a=\"1\"/>"));
    CQoXmlDoc doc;
    CQoXmlNode* root = doc.Open(path);
    ASSERT_NE(root, nullptr);
    root->AppendAttr("b", "2");
    // Open remembered the path, so Save without one writes back to the same file, and no second
    // file may remain beside it.
    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(ReadFileText(path), "<r a=\"1\"\n\t\tb=\"2\"/>\n\n");
    EXPECT_EQ(FolderEntries(m_dir.Path()), std::vector<std::string> { "opened.xml" });
}

TEST_F(QoXmlSave, NoPathAtAllIsRefused)
{
    LogCapture log;
    CQoXmlDoc doc;
    // A document built in memory has no opened path to fall back on.
    doc.CreateNode("r", "");
    EXPECT_FALSE(doc.Save());
    EXPECT_TRUE(HasCheckLine(log, "!strSaveFile.empty()", "QoUtil/src/QoXml"));
}

TEST_F(QoXmlSave, ReplacesALongerFileCompletely)
{
    const std::string path = m_dir / "old.xml";
    // The old file is far longer than the new text, so a save that did not cut it off would leave
    // a tail of "x".
    ASSERT_TRUE(WriteFileText(path, std::string(4096, 'x')));
    CQoXmlDoc doc;
    doc.CreateNode("r", "");
    ASSERT_TRUE(doc.Save(path));
    EXPECT_EQ(ReadFileText(path), "<r/>\n\n");
}

TEST_F(QoXmlSave, MissingFolderFails)
{
    CQoXmlDoc doc;
    doc.CreateNode("r", "");
    // Save does not make missing folders, and the failed attempt must leave nothing behind.
    EXPECT_FALSE(doc.Save(m_dir / "no/such/folder/out.xml"));
    EXPECT_TRUE(FolderEntries(m_dir.Path()).empty());
}

// A save that stops half-way (full disk) must leave the previous file as it
// was, report failure and leave no partial file behind.
TEST_F(QoXmlSave, InterruptedSaveKeepsThePreviousFile)
{
    const std::string path = m_dir / "Variable.xml";
    CQoXmlDoc before;
    CQoXmlNode* root = before.CreateNode("vars", "");
    root->AppendAttr("a", "1");
    ASSERT_TRUE(before.Save(path));
    const std::string previous = ReadFileText(path);

    CQoXmlDoc after;
    CQoXmlNode* changed = after.CreateNode("vars", "");
    changed->AppendAttr("a", "2");
    // The long value makes the text longer than the largest limit, so each limit below cuts the
    // save short: 10 falls inside the first attribute, 100 inside this value.
    changed->AppendAttr("b", std::string(200, 'b'));
    const long limits[] = { 0, 1, 10, 100 };
    for (const long limit : limits) {
        SCOPED_TRACE(limit);
        // Set anew in each round, because one save uses the injection up.
        QoXmlInjectWriteFailure(limit);
        EXPECT_FALSE(after.Save(path));
        EXPECT_EQ(ReadFileText(path), previous);
        EXPECT_EQ(FolderEntries(m_dir.Path()), std::vector<std::string> { "Variable.xml" });
    }

    // The injection covers one save only.
    ASSERT_TRUE(after.Save(path));
    EXPECT_TRUE(ReloadsAs(path, after));
}

// Room for the whole text is no failure: a disk fills only when the text is longer.
TEST_F(QoXmlSave, WriteLimitAtLeastTheTextSucceeds)
{
    const std::string path = m_dir / "fits.xml";
    CQoXmlDoc doc;
    doc.CreateNode("r", "");
    // The text has 6 characters: a limit of 6 lets the save through, 5 stops it and the file from
    // the first save stays.
    const long size = static_cast<long>(std::string("<r/>\n\n").size());
    QoXmlInjectWriteFailure(size);
    EXPECT_TRUE(doc.Save(path));
    EXPECT_EQ(ReadFileText(path), "<r/>\n\n");
    QoXmlInjectWriteFailure(size - 1);
    EXPECT_FALSE(doc.Save(path));
    EXPECT_EQ(ReadFileText(path), "<r/>\n\n");
}
