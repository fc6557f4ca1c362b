/*
 * Exercises the XML document and node classes on short literals, hand-built nodes and files in a
 * temporary folder. Parse puts the text in a vector owned by the caller, passes it to FromBuffer
 * and returns that answer, so a null root means nothing was parsed. Tests about complaints open a
 * LogCapture before the call under test and read its lines afterwards. The ownership test opens a
 * LeakScope before its document exists and counts live blocks as nodes come and go.
 */
#include "QoXml.h"

#include "IQoMemery.h"
#include "LeakScope.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "QoCheck.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Names the module without a file extension. The check-line tests and the allocation count both
// pass it to select what came from there.
const char kPath[] = "QoUtil/src/QoXml";

// FromBuffer works on a writable copy, as the parser modifies its text.
CQoXmlNode* Parse(CQoXmlDoc& doc, const std::string& text, std::vector<char>& storage)
{
    // Replaces whatever an earlier parse left, so a test that reuses its vector destroys the
    // previous text.
    storage.assign(text.begin(), text.end());
    // FromBuffer gets no length, so this zero byte is what ends the text.
    storage.push_back('\0');
    return doc.FromBuffer(storage.data());
}

} // namespace

TEST(QoXmlParse, SkipsByteOrderMarkAndKeepsAttributeOrder)
{
    CQoXmlDoc doc;
    std::vector<char> text;
    // The last hex escape ends at '<', which is not a hex digit, so the mark's three bytes stand
    // directly before the tag.
    CQoXmlNode* root = Parse(doc, "\xEF\xBB\xBF<root zeta=\"1\" alpha=\"2\"/>", text);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetType(), QOXML_ELEMENT);
    EXPECT_EQ(root->GetName(), "root");
    EXPECT_EQ(root->GetParent(), &doc);
    ASSERT_EQ(root->GetAttrSize(), 2u);
    EXPECT_EQ(root->GetAttrName(0), "zeta");
    EXPECT_EQ(root->GetAttrValue(0), "1");
    EXPECT_EQ(root->GetAttrName(1), "alpha");
    EXPECT_EQ(root->GetAttrValue("alpha"), "2");
    // Index 2 is one past the last attribute. Bad indexes and unknown names both give an empty
    // string, so a caller cannot tell them from an attribute that is present but empty.
    EXPECT_EQ(root->GetAttrName(2), "");
    EXPECT_EQ(root->GetAttrValue(2), "");
    EXPECT_EQ(root->GetAttrValue("missing"), "");
    EXPECT_EQ(root->GetAttrValue("Alpha"), "");
}

TEST(QoXmlParse, TextIsValueAndDataChild)
{
    CQoXmlDoc doc;
    std::vector<char> text;
    CQoXmlNode* root = Parse(doc, "<r><v>hello world</v><w/></r>", text);
    ASSERT_NE(root, nullptr);
    CQoXmlNode* v = root->GetNodeByName("v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetValue(), "hello world");
    // The text is reachable twice: as the element's own value and as a nameless data node below
    // it.
    ASSERT_EQ(v->GetSize(), 1u);
    EXPECT_EQ(v->GetNode(0)->GetType(), QOXML_DATA);
    EXPECT_EQ(v->GetNode(0)->GetValue(), "hello world");
    EXPECT_EQ(v->GetNode(0)->GetName(), "");
    EXPECT_EQ(v->GetNode(0)->GetParent(), v);
    EXPECT_EQ(root->GetNodeByName("w")->GetSize(), 0u);
    // Names match by exact case, and a miss gives null rather than an empty node.
    EXPECT_EQ(root->GetNodeByName("W"), nullptr);
}

TEST(QoXmlParse, TranslatesReferencesAndKeepsStructure)
{
    CQoXmlDoc doc;
    std::vector<char> text;
    // Attribute b is in single quotes so that it can hold a bare double quote. The numeric
    // references cover both notations: decimal 65 is 'A' and hex 42 is 'B'.
    CQoXmlNode* root = Parse(doc,
        "<root a=\"&lt;&amp;&quot;&apos;&gt;\" b='x\"y'>"
        "<one><two k=\"&#65;&#x42;\"/></one>"
        "<three>&lt;tag&gt; &amp; more</three>"
        "<!-- dropped --><![CDATA[raw <text>]]>"
        "</root>",
        text);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetAttrValue("a"), "<&\"'>");
    EXPECT_EQ(root->GetAttrValue("b"), "x\"y");
    // The three children are one, three and the CDATA section; the comment between them leaves no
    // node.
    ASSERT_EQ(root->GetSize(), 3u);
    EXPECT_EQ(root->GetNode(0)->GetName(), "one");
    EXPECT_EQ(root->GetNode(0)->GetNode(0)->GetAttrValue("k"), "AB");
    EXPECT_EQ(root->GetNode(1)->GetValue(), "<tag> & more");
    EXPECT_EQ(root->GetNode(2)->GetType(), QOXML_CDATA);
    EXPECT_EQ(root->GetNode(2)->GetValue(), "raw <text>");
}

TEST(QoXmlParse, NewNodesFollowExistingChildren)
{
    CQoXmlDoc doc;
    CQoXmlNode* first = doc.CreateNode("first", "v");
    ASSERT_NE(first, nullptr);
    std::vector<char> text;
    // The answer is the document's first child, which was there before.
    EXPECT_EQ(Parse(doc, "<second/><third/>", text), first);
    ASSERT_EQ(doc.GetSize(), 3u);
    EXPECT_EQ(doc.GetNode(1)->GetName(), "second");
    EXPECT_EQ(doc.GetNode(2)->GetName(), "third");
    EXPECT_EQ(doc.GetNode(2)->GetParent(), &doc);
}

TEST(QoXmlParse, EmptyTextGivesNoRoot)
{
    LogCapture log;
    CQoXmlDoc doc;
    std::vector<char> text;
    EXPECT_EQ(Parse(doc, "", text), nullptr);
    // A mark followed only by white space counts as empty text. Neither call is a syntax error, so
    // the log must stay empty.
    EXPECT_EQ(Parse(doc, "\xEF\xBB\xBF  \n", text), nullptr);
    EXPECT_EQ(doc.GetSize(), 0u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(QoXmlParse, NullBufferIsRefused)
{
    LogCapture log;
    CQoXmlDoc doc;
    EXPECT_EQ(doc.FromBuffer(nullptr), nullptr);
    EXPECT_TRUE(HasCheckLine(log, "lpBuffer", kPath));
}

TEST(QoXmlParse, SyntaxErrorLogsWhereAndWhat)
{
    struct Case {
        const char* text;
        const char* where;
        const char* what;
    };
    // The where column is the text remaining at the point where the parser stopped. For "a=1/>"
    // that is "1/>", as a quote was due there. Without hex digits it stops after "&#x", but a
    // number out of range is reported from its '&': 0x110000 is one above the last Unicode code
    // point, 0x10FFFF.
    const Case cases[] = {
        { "<root>", "", "unexpected end of data" },
        { "<root a=1/>", "1/>", "expected ' or \"" },
        { "<root a/>", "/>", "expected =" },
        { "text", "text", "expected <" },
        { "< root/>", " root/>", "expected element name" },
        { "<root =\"1\"/>", "=\"1\"/>", "expected >" },
        { "<root>&#xZZ;</root>", "ZZ;</root>", "expected ;" },
        { "<root>&#x110000;</root>", "&#x110000;</root>", "invalid numeric character entity" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        CQoXmlDoc doc;
        std::vector<char> text;
        EXPECT_EQ(Parse(doc, c.text, text), nullptr);
        EXPECT_EQ(doc.GetSize(), 0u);
        const std::string expected
            = std::string("QoXml : Xml parse falied! Where:") + c.where + ", What:" + c.what + "!";
        // Comparing the whole vector also demands that a failure logs exactly one line.
        EXPECT_EQ(log.Lines(), std::vector<std::string> { expected });
    }
}

TEST(QoXmlParse, FailedParseKeepsEarlierNodes)
{
    CQoXmlDoc doc;
    std::vector<char> text;
    ASSERT_NE(Parse(doc, "<kept/>", text), nullptr);
    LogCapture log;
    EXPECT_EQ(Parse(doc, "<a><b></a>", text), nullptr);
    ASSERT_EQ(doc.GetSize(), 1u);
    // The second parse has overwritten the shared vector, so the name must be held by the node and
    // not point into the parsed text.
    EXPECT_EQ(doc.GetNode(0)->GetName(), "kept");
}

TEST(QoXmlNode, IndexingOutOfRange)
{
    CQoXmlDoc doc;
    doc.CreateNode("only", "");
    LogCapture log;
    // GetNode treats a bad index as an ordinary miss and stays silent, while operator[] below
    // gives the same null but also logs a failed check.
    EXPECT_EQ(doc.GetNode(1), nullptr);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(doc[0], doc.GetNode(0));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(doc[1], nullptr);
    EXPECT_TRUE(HasCheckLine(log, "iIndex < m_nodeVec.size()", kPath));
}

TEST(QoXmlNode, DuplicateAttributesAndRemoval)
{
    CQoXmlNode node("n", "");
    node.AppendAttr("k", "first");
    node.AppendAttr("other", "o");
    node.AppendAttr("k", "second");
    ASSERT_EQ(node.GetAttrSize(), 3u);
    // Appending never merges equal names. Lookup by name finds the earliest one, and the later one
    // is reachable by index.
    EXPECT_EQ(node.GetAttrValue("k"), "first");
    EXPECT_EQ(node.GetAttrValue(2), "second");

    // The explicit StringT selects removal by name, where 5u and 0u below select removal by index.
    // Only the first match goes, so the second "k" becomes the visible one.
    node.RemoveAttr(StringT("k"));
    ASSERT_EQ(node.GetAttrSize(), 2u);
    EXPECT_EQ(node.GetAttrName(0), "other");
    EXPECT_EQ(node.GetAttrValue("k"), "second");

    // An index past the end and an unknown name must both leave the list as it is.
    node.RemoveAttr(5u);
    node.RemoveAttr(StringT("absent"));
    EXPECT_EQ(node.GetAttrSize(), 2u);
    node.RemoveAttr(0u);
    EXPECT_EQ(node.GetAttrName(0), "k");
    node.RemoveAllAttr();
    EXPECT_EQ(node.GetAttrSize(), 0u);
}

TEST(QoXmlNode, ElementConstructorAndSetters)
{
    CQoXmlNode element("name", "value");
    EXPECT_EQ(element.GetType(), QOXML_ELEMENT);
    EXPECT_EQ(element.GetName(), "name");
    EXPECT_EQ(element.GetValue(), "value");
    EXPECT_EQ(element.GetParent(), nullptr);
    CQoXmlNode comment(QOXML_COMMENT);
    EXPECT_EQ(comment.GetType(), QOXML_COMMENT);
    EXPECT_EQ(comment.GetName(), "");
    comment.SetType(QOXML_DATA);
    comment.SetName("n");
    comment.SetValue("v");
    EXPECT_EQ(comment.GetType(), QOXML_DATA);
    EXPECT_EQ(comment.GetName(), "n");
    EXPECT_EQ(comment.GetValue(), "v");

    CQoXmlDoc doc(true, false);
    EXPECT_EQ(doc.GetType(), QOXML_DOCUMENT);
    EXPECT_TRUE(doc.GetSetting1());
    EXPECT_FALSE(doc.GetSetting2());
}

TEST(QoXmlNode, NodesAreTrackedAndFreedWithTheirOwner)
{
    // Declared outside the inner block so that it outlives the document and can see what the
    // destructor left behind.
    LeakScope tracked;
    {
        CQoXmlDoc doc;
        std::vector<char> text;
        CQoXmlNode* root = Parse(doc, "<r><a>x</a><b/><c/></r>", text);
        ASSERT_NE(root, nullptr);
        CQoXmlNode* extra = doc.CreateNode("extra", "");
        // The appended node must come from QO_NEW, because extra takes ownership and frees it in
        // RemoveAllNode below.
        extra->AppendNode(QO_NEW(CQoXmlNode, "inner", ""));
        // r, a, a's text, b, c and extra come from the module; inner from here.
        EXPECT_EQ(tracked.LiveBlocks().size(), 7u);
        EXPECT_EQ(tracked.LiveFrom(kPath), 6u);

        root->RemoveNode(1u);
        EXPECT_EQ(root->GetSize(), 2u);
        EXPECT_EQ(root->GetNode(1)->GetName(), "c");
        EXPECT_EQ(tracked.LiveBlocks().size(), 6u);

        // a goes with its text child.
        root->RemoveNode(root->GetNode(0));
        EXPECT_EQ(tracked.LiveBlocks().size(), 4u);
        // This node lives on the stack and is not a child of root, so RemoveNode must compare
        // pointers and leave it alone instead of freeing it.
        CQoXmlNode stranger("s", "");
        root->RemoveNode(&stranger);
        root->RemoveNode(7u);
        EXPECT_EQ(root->GetSize(), 1u);

        extra->RemoveAllNode();
        EXPECT_EQ(extra->GetSize(), 0u);
        // Inner is gone, which leaves r, c and extra for the document to free.
        EXPECT_EQ(tracked.LiveBlocks().size(), 3u);
    }
    EXPECT_TRUE(tracked.LiveBlocks().empty());
}

TEST(QoXmlOpen, ReadsFileFromDisk)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileText(dir / "doc.xml", "\xEF\xBB\xBF<cfg ver=\"3\"><item>x</item></cfg>"));
    CQoXmlDoc doc;
    CQoXmlNode* root = doc.Open(dir / "doc.xml");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetAttrValue("ver"), "3");
    EXPECT_EQ(root->GetNodeByName("item")->GetValue(), "x");
    EXPECT_EQ(doc.GetFilePath(), dir / "doc.xml");
}

TEST(QoXmlOpen, UnreadablePathsGiveNull)
{
    TempDir dir;
    // The second path is a folder: it exists but cannot be read as a file.
    const std::string paths[] = { dir / "missing.xml", dir.Path() };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        LogCapture log;
        CQoXmlDoc doc;
        EXPECT_EQ(doc.Open(path), nullptr);
        // The path is recorded even when opening fails.
        EXPECT_EQ(doc.GetFilePath(), path);
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(QoXmlOpen, EmptyPathIsRefused)
{
    LogCapture log;
    CQoXmlDoc doc;
    EXPECT_EQ(doc.Open(""), nullptr);
    EXPECT_TRUE(HasCheckLine(log, "!strFile.empty()", kPath));
}
