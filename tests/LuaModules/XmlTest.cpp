// The xml module as scripts use it, run through the real Lua host, with files
// served by the file access layer from a real package and patch folder.
#include "LuaHost.h"
#include "MountedRes.h"
#include "QoPackFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// same(actual, expected): raises naming the first difference (tables are
// compared key by key, metatables aside).
const char kPrelude[] = R"lua(
function same(a, b, path)
    path = path or "t"
    if type(a) ~= "table" or type(b) ~= "table" then
        if a ~= b then
            error(path .. ": " .. tostring(a) .. " ~= " .. tostring(b), 0)
        end
        return
    end
    for k, v in pairs(a) do
        same(v, rawget(b, k), path .. "[" .. tostring(k) .. "]")
    end
    for k in pairs(b) do
        if rawget(a, k) == nil then
            error(path .. "[" .. tostring(k) .. "] missing", 0)
        end
    end
end
)lua";

// Gives each test its own resource folders and Lua host. A script checks its own results, and a
// failed assert or same() turns into the error text that Run returns. That is why the C++ side
// compares with the empty string, which means the script ran to its end.
class XmlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests that save into xml/ need this folder to exist beforehand: saving into a folder
        // that does not exist fails, as SaveThenLoadRoundTripsThroughAFile shows.
        std::filesystem::create_directories(Res("xml"));
        ASSERT_TRUE(m_res.Mount("xml.pak", { { "xml/packed.xml", "<p from=\"package\"><q/></p>" } }));
        m_host = std::make_unique<LuaHost>();
        ASSERT_TRUE(m_host->Ready());
        // Defines same() as a Lua global. It stays available to later Run calls because they go
        // through the same host.
        ASSERT_EQ(m_host->Run(kPrelude), "");
    }

    std::string Run(const std::string& source) { return m_host->Run(source); }
    std::string Res(const std::string& relative = "") const { return m_res.Res(relative); }
    std::string Patch(const std::string& relative = "") const { return m_res.Patch(relative); }

    MountedRes m_res;
    std::unique_ptr<LuaHost> m_host; // released before the packages it reads from
};

// An element becomes a table with its tag at [0], attributes under string keys and content from
// [1] on. The six children here are item, "some text", b, "tail", empty and the CDATA text, so
// t[3] is b. Ordinary text loses its surrounding white space and blank stretches vanish, while
// CDATA keeps its spaces and its undecoded &amp;. The later of two equal attributes wins, and a
// second root element is ignored.
TEST_F(XmlTest, EvalMapsElementsAttributesTextAndMixedContent)
{
    // The source sits in a [==[ ]==] string because the ]] that ends the CDATA section would close
    // a plain [[ ]] string. The last check starts with the three bytes of a UTF-8 byte order mark,
    // which must be skipped.
    EXPECT_EQ(Run(R"lua(
        local t = xml.eval([==[<?xml version="1.0"?>
<!DOCTYPE root [ <!ELEMENT root ANY> ]>
<!-- a comment -->
<root id="7" name='a b' dup="1" dup="2">
    <item n="1">first</item>
    some text <b>bold</b> tail
    <empty/><?pi skipped?><!-- inner -->
    <![CDATA[ <raw> &amp; ]]>
</root>
<second/>]==])
        same(t, { [0] = "root", id = "7", name = "a b", dup = "2",
            { [0] = "item", n = "1", "first" },
            "some text", { [0] = "b", "bold" }, "tail",
            { [0] = "empty" },
            " <raw> &amp; " })
        local meta = getmetatable(t)
        assert(meta and getmetatable(t[1]) == meta and getmetatable(t[3]) == meta)
        assert(t:find("b") == t[3])
        assert(tostring(t[1]) == '<item n="1">first</item>\n', tostring(t[1]))
        assert(xml.TAG == 0 and t[xml.TAG] == "root")
        same(xml.eval("\239\187\191<bom/>"), { [0] = "bom" })
    )lua"),
        "");
}

// Decoding is a single pass, so &amp;lt; gives the text &lt; and not <. References below 256
// become one raw byte (228 gives \228), larger ones become UTF-8: 20013 is hex 4E2D and gives the
// three bytes 228, 184, 173. What is not a valid reference stays as written: an unknown name,
// missing digits or semicolon, zero, a surrogate, 1114112 (one past the last code point) and a
// capital X.
TEST_F(XmlTest, EntitiesAndCharacterReferencesAreDecodedInTextAndAttributes)
{
    EXPECT_EQ(Run(R"lua(
        local cases = {
            { "&lt;&gt;&amp;&quot;&apos;", "<>&\"'" },
            { "&amp;lt;", "&lt;" },
            { "&#65;&#x42;&#x6a;", "ABj" },
            { "&#228;", "\228" },
            { "&#20013;", "\228\184\173" },
            { "&#x1F600;", "\240\159\152\128" },
            { "&foo; &#; &#65 &#0; &#xD800; &#1114112; &#X41;", "&foo; &#; &#65 &#0; &#xD800; &#1114112; &#X41;" },
            { "a &amp; b", "a & b" },
        }
        for _, case in ipairs(cases) do
            local t = xml.eval("<a v='" .. case[1] .. "'>" .. case[1] .. "</a>")
            assert(t, case[1])
            same(t.v, case[2], "attribute " .. case[1])
            same(t[1], case[2], "text " .. case[1])
        end
    )lua"),
        "");
}

// Bytes above 127 are written one by one as numeric references, so the two UTF-8 bytes \195\164
// become &#195;&#164; and not one reference for the character. Parsing turns references below 256
// back into single bytes, which is what restores the original string.
TEST_F(XmlTest, StrEncodesSpecialCharactersAndHighBytes)
{
    EXPECT_EQ(Run(R"lua(
        local text = xml.str({ [0] = "a", v = [[<&>"']] .. "\228" })
        assert(text == '<a v="&lt;&amp;&gt;&quot;&apos;&#228;" />\n', text)
        text = xml.str({ [0] = "a", "x < y & \195\164" })
        assert(text == "<a>x &lt; y &amp; &#195;&#164;</a>\n", text)
        same(xml.eval(text)[1], "x < y & \195\164")
    )lua"),
        "");
}

// The two registered strings share a prefix, so printing has to prefer the longer match: otherwise
// "\194\169 2024" would come out as "&copy; 2024" instead of "&year;". A lone \169 matches neither
// and falls back to its numeric reference. The replacement for "&" must not be escaped again, or
// its own ampersand would be expanded a second time. An empty string or a missing entity raises an
// error instead of returning nil.
TEST_F(XmlTest, RegisteredCodesServeParsingAndPrinting)
{
    EXPECT_EQ(Run(R"lua(
        xml.registerCode("\194\169", "&copy;")
        xml.registerCode("\194\169 2024", "&year;")
        local t = xml.eval("<a v='&copy;'>&copy; and &year; and &#169;</a>")
        same(t.v, "\194\169")
        same(t[1], "\194\169 and \194\169 2024 and \169")
        assert(xml.str(t) == '<a v="&copy;">&copy; and &year; and &#169;</a>\n', xml.str(t))

        -- A new entity for "&": printing uses it, the XML one still parses.
        xml.registerCode("&", "&#38;")
        assert(xml.str({ [0] = "a", "&" }) == "<a>&#38;</a>\n", xml.str({ [0] = "a", "&" }))
        same(xml.eval("<a>&amp;&#38;</a>")[1], "&&")

        assert(not pcall(xml.registerCode, "", "&e;"))
        assert(not pcall(xml.registerCode, "e", ""))
        assert(not pcall(xml.registerCode, "e"))
    )lua"),
        "");
}

// The search tests the starting element before its children, so t:find("root") is t itself, and a
// nil tag matches any tag. Attribute values are compared without conversion: the number 3 does not
// match the string "3". Methods reached through the metatable do not count as attributes, hence no
// hit for "str". The loop holds itself twice, so the search must remember visited tables to come
// to an end.
TEST_F(XmlTest, FindSearchesDepthFirstByTagAndAttribute)
{
    EXPECT_EQ(Run(R"lua(
        local t = xml.eval([[<root>
            <group name="a"><item id="1"/><item id="2" flag="x"/></group>
            <group name="b"><item id="3" flag="y"/></group>
        </root>]])
        assert(t:find("root") == t)
        assert(t:find("group") == t[1])
        assert(t:find("item") == t[1][1])
        assert(xml.find(t, "item", "flag") == t[1][2])
        assert(xml.find(t, "item", "flag", "y") == t[2][1])
        assert(xml.find(t, nil, "name", "b") == t[2])
        assert(xml.find(t, "item", "id", 3) == nil)
        assert(xml.find(t, "missing") == nil)
        assert(xml.find(t, nil, "str") == nil)
        assert(xml.find("not a table", "root") == nil)

        local loop = xml.new("loop")
        loop[1] = loop
        loop[2] = loop
        assert(xml.find(loop, "other") == nil)
        assert(xml.find(loop, "loop") == loop)
    )lua"),
        "");
}

// append returns the new child, which lets the script set a field on it in the same expression.
// new adopts a table it is given instead of copying it, so plain gains the methods and keeps its
// identity. Without a tag, new and append leave [0] unset. When printed, child elements go on
// indented lines of their own, but an element holding just text stays on one line.
TEST_F(XmlTest, TagNewAndAppendBuildElements)
{
    EXPECT_EQ(Run(R"lua(
        local x = xml.new("root")
        assert(x[0] == "root" and x:tag() == "root")
        assert(x:append("child") == x[1] and x[1][0] == "child")
        x:append("child")[1] = 123
        x[2].id = "two"
        assert(tostring(x) == '<root>\n\t<child />\n\t<child id="two">123</child>\n</root>\n', tostring(x))

        assert(x:tag("renamed") == "renamed" and x[0] == "renamed")
        assert(xml.tag(5) == nil and xml.append(5) == nil)

        local plain = { [0] = "p", "text" }
        assert(xml.new(plain) == plain and plain:str() == "<p>text</p>\n")
        local untagged = xml.new()
        assert(untagged[0] == nil and untagged:append()[0] == nil)
    )lua"),
        "");
}

// Besides equal tables, the test wants equal text from a second print, so the order of attributes
// must not vary between two tables of the same content. The character 20013 is parsed to three
// UTF-8 bytes, printed as three numeric references and parsed back to the same bytes.
TEST_F(XmlTest, StrOutputEvaluatesBackToTheSameTable)
{
    EXPECT_EQ(Run(R"lua(
        local source = [[<config version="3" path="a&lt;b&amp;c" quote='say "hi"'>
            <server host="example.org" port="80"><alias>www</alias><alias>web</alias></server>
            before <br/> after &#20013;
            <empty a=""/>
            <deep><deeper><deepest>end</deepest></deeper></deep>
        </config>]]
        local t = xml.eval(source)
        local text = xml.str(t)
        same(xml.eval(text), t)
        assert(xml.str(xml.eval(text)) == text)
    )lua"),
        "");
}

// Plain values are wrapped in an element named after their Lua type unless a tag is given; the
// second argument is the indent depth in tabs. In an untagged table a scalar field such as size
// becomes an attribute, and a table field such as inner becomes a child named by its key. A loop
// gives nil even when it runs through an untagged table. Loop detection must look at the enclosing
// tables alone, since the same leaf may appear twice side by side.
TEST_F(XmlTest, StrConvertsAnyValue)
{
    EXPECT_EQ(Run(R"lua(
        assert(xml.str(5) == "<number>5</number>\n", xml.str(5))
        assert(xml.str("a<b") == "<string>a&lt;b</string>\n", xml.str("a<b"))
        assert(xml.str(true, 1, "flag") == "\t<flag>true</flag>\n", xml.str(true, 1, "flag"))
        assert(xml.str(nil) == nil)
        -- Untagged tables take the given tag; table fields become elements.
        local text = xml.str({ size = 2, inner = { "x" } }, 0, "outer")
        assert(text == '<outer size="2">\n\t<inner>x</inner>\n</outer>\n', text)
        local loop = xml.new("loop")
        loop[1] = { loop }
        assert(xml.str(loop) == nil)
        -- The same table twice is no loop.
        local leaf = xml.new("leaf")
        assert(xml.str({ [0] = "two", leaf, leaf }) == "<two>\n\t<leaf />\n\t<leaf />\n</two>\n")
    )lua"),
        "");
}

TEST_F(XmlTest, SaveThenLoadRoundTripsThroughAFile)
{
    // save takes the real path of the file, while load takes the name relative to the resource
    // folder; both reach the same file here. The path is pasted into a Lua string literal, so it
    // must hold no character that Lua would treat as an escape or a closing quote.
    const std::string saved = Res("xml/saved.xml");
    EXPECT_EQ(Run(R"lua(
        local t = xml.eval("<save n='1'><a>x &amp; y</a>text<b/></save>")
        assert(xml.save(t, ")lua"
                  + saved + R"lua(") == true)
        same(xml.load("xml/saved.xml"), t)
        assert(getmetatable(xml.load("xml/saved.xml")) == getmetatable(t))
    )lua"),
        "");
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the declaration line comes first and the root element follows directly.
    const std::string text = ReadFileText(saved);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<save n=\"1\">", 0), 0u) << text;

    // save does not create missing folders, it answers nil and a message. A table that contains
    // itself has no text form, so saving it answers nil as well.
    EXPECT_EQ(Run(R"lua(
        local ok, message = xml.save(xml.new("a"), ")lua"
                  + Res("no/such/folder/a.xml") + R"lua(")
        assert(ok == nil and message:find("cannot write", 1, true), message)
        local loop = xml.new("loop")
        loop[1] = loop
        assert(xml.save(loop, ")lua"
                  + Res("loop.xml") + R"lua(") == nil)
    )lua"),
        "");
}

TEST_F(XmlTest, LoadReadsPackagedFilesAndTheirPatchOverride)
{
    EXPECT_EQ(Run(R"lua(
        same(xml.load("xml/packed.xml"), { [0] = "p", from = "package", { [0] = "q" } })
        local t, message = xml.load("xml/missing.xml")
        assert(t == nil and message == "cannot read xml/missing.xml", message)
    )lua"),
        "");
    // The patch file is written after the packaged one was already loaded. The next load must
    // still find it, so neither the earlier content nor the earlier lookup may be kept. The patch
    // replaces the whole file: the packaged child q must be gone.
    ASSERT_TRUE(WriteFiles(Patch(), { { "xml/packed.xml", "<p from='patch'/>" } }));
    EXPECT_EQ(Run(R"lua(same(xml.load("xml/packed.xml"), { [0] = "p", from = "patch" }))lua"), "");
}

// Malformed text answers nil and a message, whereas a missing argument raises an error. The
// 257-level case is well formed and fails on depth alone. With 300 unclosed elements the depth
// message must win over the one for unexpected end, so the limit is checked while parsing goes
// down. Offset 9 falls inside the wrong </a>, not at the later </b>.
TEST_F(XmlTest, BadInputAnswersNilAndAMessage)
{
    EXPECT_EQ(Run(R"lua(
        local cases = {
            "", "   ", "text", "<a>", "<a", "<a b=c/>", "<a b='1>", "</a>", "<a></b",
            "<!-- open", "<![CDATA[x", "<?pi", "<!DOCTYPE a [", "<a>&", "<a>\0</a>", "<a x='1'y='2'>",
            string.rep("<a>", 100000),
            string.rep("<a>", 257) .. string.rep("</a>", 257),
            string.rep("<a x='1'>", 300) .. string.rep("</a>", 300),
        }
        for i, text in ipairs(cases) do
            local t, message = xml.eval(text)
            assert(t == nil and type(message) == "string", "case " .. i)
        end
        assert(select(2, xml.eval("<a><b/>")):find("unexpected end of data", 1, true))
        assert(select(2, xml.eval("<a><b></a></b>")) == "invalid closing tag name at offset 9")
        assert(select(2, xml.eval(string.rep("<a>", 300))) == "elements nest deeper than 256 levels")
        assert(not pcall(xml.eval))
        assert(not pcall(xml.load))
    )lua"),
        "");
}

// Exactly 256 levels are accepted: 255 steps down from the root reach the innermost element, which
// is empty. Tags inside comments, CDATA, attribute values or the DOCTYPE do not add to the depth,
// and a thousand siblings do not either, because closing an element gives its level back.
TEST_F(XmlTest, NestingLimitCountsOnlyElements)
{
    EXPECT_EQ(Run(R"lua(
        local t = xml.eval(string.rep("<a>", 256) .. string.rep("</a>", 256))
        for _ = 1, 255 do t = t[1] end
        assert(t[0] == "a" and t[1] == nil)
        local hidden = string.rep("<a>", 1000)
        assert(xml.eval("<r><!--" .. hidden .. "--></r>"))
        same(xml.eval("<r><![CDATA[" .. hidden .. "]]></r>")[1], hidden)
        same(xml.eval("<r v='" .. hidden .. "'/>").v, hidden)
        assert(xml.eval("<r>" .. string.rep("<a/>", 1000) .. "</r>"))
        assert(xml.eval("<!DOCTYPE r [" .. hidden .. "]><r/>"))
    )lua"),
        "");
}

} // namespace
