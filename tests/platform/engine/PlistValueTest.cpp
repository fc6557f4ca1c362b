/*
 * Feeds plist text to the parser and compares the resulting trees with short strings. Parsed runs
 * the parser and Render in one step and turns a null result into <null>, so plain tables of text
 * cover both accepted and refused input. Repeat and Nested build the long inputs that probe the
 * limit on open elements. The later tests check that the parser stays within the given size, how
 * values are looked up, and that reading by path goes through FileUtils.
 */
#include "engine/PlistValue.h"

#include "FileUtilsScope.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A compact text for a value: strings quoted, reals marked with r.
std::string Render(const engine::PlistValue& value)
{
    using Type = engine::PlistValue::Type;
    std::string out;
    switch (value.type) {
    case Type::String:
        return "\"" + value.string + "\"";
    case Type::Integer:
        return std::to_string(value.integer);
    case Type::Real: {
        // %g drops trailing zeros, so -2.5e3 becomes r-2500 and a real 3 becomes r3, which the
        // prefix keeps apart from the integer 3.
        char text[64];
        std::snprintf(text, sizeof(text), "r%g", value.real);
        return text;
    }
    case Type::Boolean:
        return value.boolean ? "true" : "false";
    case Type::Array:
        // No value renders as empty text, so an empty `out` reliably means that no comma is due
        // yet.
        for (const engine::PlistValue& item : value.array)
            out += (out.empty() ? "" : ",") + Render(item);
        return "[" + out + "]";
    // The entries come out sorted by key, not in the order written: keys given as t, f, r, a, d
    // are expected below as a, d, f, r, t.
    case Type::Dict:
        for (const auto& entry : value.dict)
            out += (out.empty() ? "" : ",") + entry.first + ":" + Render(entry.second);
        return "{" + out + "}";
    }
    // Reached only when the type is none of the enumerators handled above.
    return "?";
}

std::string Parsed(const std::string& text)
{
    const std::unique_ptr<engine::PlistValue> root = engine::ParsePlistDictionary(text.data(), text.size());
    return root ? Render(*root) : "<null>";
}

std::string Repeat(const std::string& text, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// A dict holding arrays nested so that `depth` elements are open at once.
std::string Nested(size_t depth)
{
    // The dict is itself one open element, so Nested(64) is a dict around 63 arrays. `depth` must
    // be at least 1, as 0 - 1 wraps around in size_t.
    return "<dict><key>a</key>" + Repeat("<array>", depth - 1) + Repeat("</array>", depth - 1) + "</dict>";
}

const char kHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

TEST(PlistValue, ReadsTheSubset)
{
    // Some expectations pin down choices that are easy to break. A repeated key keeps its last
    // value, so k is 2. Space around an integer is ignored, while space inside a string is kept. A
    // comment within a string vanishes and the text on both sides joins up, and CDATA is taken
    // literally, so its &amp; stays undecoded. Nested(64) is the deepest input still accepted.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        { std::string(kHeader)
                + "<plist version=\"1.0\">\n<dict>\n\t<key>s</key>\n\t<string>text</string>\n</dict>\n"
                  "</plist>\n",
            "{s:\"text\"}" },
        { "<dict><key>i</key><integer>-42</integer></dict>", "{i:-42}" },
        { "<dict><key>t</key><true/><key>f</key><false></false><key>r</key><real>1.5</real>"
          "<key>a</key><array><integer>1</integer><string>x</string><array/></array><key>d</key><dict/></"
          "dict>",
            "{a:[1,\"x\",[]],d:{},f:false,r:r1.5,t:true}" },
        { "<dict><key>a&amp;b</key><string>&lt;x&gt; &quot;q&quot; &apos; &#65;&#x42;</string></dict>",
            "{a&b:\"<x> \"q\" ' AB\"}" },
        { "<dict><key>k</key><integer>1</integer><key>k</key><integer>2</integer></dict>", "{k:2}" },
        { "<dict><!-- note --><key>c</key><string>a<![CDATA[<b>&amp;]]>c<!-- x -->d</string></dict>",
            "{c:\"a<b>&amp;cd\"}" },
        { "<dict><key>n</key><array><integer> 7\n</integer><integer>9223372036854775807</integer>"
          "<real>-2.5e3</real><real>3</real></array></dict>",
            "{n:[7,9223372036854775807,r-2500,r3]}" },
        { "<dict><key></key><string/><key>e</key><string></string><key>sp</key><string> a b </string></dict>",
            "{:\"\",e:\"\",sp:\" a b \"}" },
        { "<dict><key>o</key><array><dict><key>p</key><dict><key>q</key><array><false/></array></dict></dict>"
          "</array></dict>",
            "{o:[{p:{q:[false]}}]}" },
        // Markup inside comments and CDATA opens nothing.
        { "<dict>" + Repeat("<!-- <array><dict> -->", 100) + "<key>m</key><string>"
                + Repeat("<![CDATA[<array>]]>", 2) + "</string></dict>",
            "{m:\"<array><array>\"}" },
        { Nested(64), "{a:" + Repeat("[", 63) + Repeat("]", 63) + "}" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.text), c.expected) << c.text;
}

TEST(PlistValue, RefusesWhatIsNotAPlistDictionary)
{
    // Numbers must use their whole text and fit their type: 1e999 overflows a double, and twenty
    // nines exceed 64 bits. The explicit length 8 keeps the NUL after the seven characters of
    // <dict/>; without it the string would end there and be a valid plist. The last two inputs
    // both hold 65 elements open, one past the limit, because a surrounding plist element counts
    // as well.
    const std::string cases[] = {
        "",
        "not xml",
        "<dict><key>a</key></dict>",
        "<dict><string>x</string></dict>",
        "<dict><key>a</key><key>b</key><string>x</string></dict>",
        "<dict><key>n</key><integer>12abc</integer></dict>",
        "<dict><key>n</key><integer>1.5</integer></dict>",
        "<dict><key>n</key><integer></integer></dict>",
        "<dict><key>n</key><integer>99999999999999999999</integer></dict>",
        "<dict><key>n</key><integer>0x10</integer></dict>",
        "<dict><key>n</key><real>1.5x</real></dict>",
        "<dict><key>n</key><real>1e999</real></dict>",
        "<dict><key>n</key><date>2020-01-01T00:00:00Z</date></dict>",
        "<dict><key>n</key><data>AAAA</data></dict>",
        "<dict><key>n</key><true>yes</true></dict>",
        "<dict><key>n</key><string><b/></string></dict>",
        "<dict><key><b/></key><string>x</string></dict>",
        "<dict>junk<key>a</key><string>x</string></dict>",
        "<dict><key>a</key><string>x</string>junk</dict>",
        "<array/>",
        "<plist><array/></plist>",
        "<plist/>",
        "<plist><dict/><dict/></plist>",
        "<dict/><dict/>",
        "<plist><plist><dict/></plist></plist>",
        "<dict><key>a</key><string>x</dict>",
        "<dict></array>",
        "<dict>",
        "<dict><key>a</key><string>x</string>",
        "<dict><key>a</key><string>&#xFFFFFFFF;</string></dict>",
        "<dict/>junk",
        "<dict><key>a</key><string>x" + std::string(1, '\0') + "y</string></dict>",
        std::string("<dict/>\0", 8),
        Nested(65),
        "<plist>" + Nested(64) + "</plist>",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(Parsed(text), "<null>") << text;
}

TEST(PlistValue, HostileNestingIsRefusedWithoutExhaustingTheStack)
{
    const size_t deep = 200000;
    // The first input is never closed and would be refused for that alone. Nested(deep) is well
    // formed, so only the depth limit can refuse it, and that has to happen before anything
    // recurses 200000 levels.
    const std::string cases[] = {
        "<dict><key>a</key>" + Repeat("<array>", deep),
        Nested(deep),
        // Start tags whose attribute values or names hold what looks like an
        // empty element's end still open an element each.
        "<dict><key>a</key>" + Repeat("<array x=\"/>\" y='</array>'>", deep),
        "<dict><key>a</key>" + Repeat("<a\"b>", deep),
        "<dict><key>a</key>" + Repeat("<a<b>", deep),
    };
    // Only the start of the text is printed, as the inputs run to megabytes.
    for (const std::string& text : cases)
        EXPECT_EQ(Parsed(text), "<null>") << text.substr(0, 60);
}

TEST(PlistValue, ReadsOnlyTheGivenBytes)
{
    const std::string plist = "<dict><key>a</key><string>x</string></dict>";
    // Exactly the plist's bytes on the heap, no terminator after them.
    std::unique_ptr<char[]> exact(new char[plist.size()]);
    // With no spare byte behind the copy, a read past the size leaves the heap block, where a tool
    // such as AddressSanitizer can report it.
    std::memcpy(exact.get(), plist.data(), plist.size());
    std::unique_ptr<engine::PlistValue> root = engine::ParsePlistDictionary(exact.get(), plist.size());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Render(*root), "{a:\"x\"}");

    // The size still covers only the plist. A parser that ran on to the terminator would meet
    // <junk and refuse the text.
    const std::string followed = plist + "<junk";
    root = engine::ParsePlistDictionary(followed.data(), plist.size());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Render(*root), "{a:\"x\"}");

    // One byte less cuts off the final > and leaves the dict unclosed.
    EXPECT_EQ(engine::ParsePlistDictionary(plist.data(), plist.size() - 1), nullptr);
    EXPECT_EQ(engine::ParsePlistDictionary(nullptr, 0), nullptr);
}

TEST(PlistValue, FindAndAsString)
{
    const std::string text = "<dict><key>s</key><string>x</string><key>i</key><integer>3</integer></dict>";
    const std::unique_ptr<engine::PlistValue> root = engine::ParsePlistDictionary(text.data(), text.size());
    ASSERT_NE(root, nullptr);
    const engine::PlistValue* s = root->find("s");
    const engine::PlistValue* i = root->find("i");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(s->asString(), "x");
    EXPECT_EQ(i->integer, 3);
    // asString gives text for strings only; an integer is not converted, and a dict gives an empty
    // string too.
    EXPECT_EQ(i->asString(), "");
    EXPECT_EQ(root->asString(), "");
    EXPECT_EQ(root->find("missing"), nullptr);
    // A lookup on a value that is not a dict finds nothing instead of failing.
    EXPECT_EQ(s->find("s"), nullptr);
}

TEST(PlistValue, ReadPlistDictionaryReadsThroughTheFileUtilities)
{
    FileUtilsScope scope;
    RecordingFileDelegate delegate;
    delegate.files["ui/atlas.plist"] = "<plist><dict><key>frames</key><dict/></dict></plist>";
    delegate.files["ui/bad.plist"] = "<plist><dict><key>frames</key></dict></plist>";
    engine::FileUtils::getInstance()->setDelegate(&delegate);

    const std::unique_ptr<engine::PlistValue> root = engine::ReadPlistDictionary("ui/atlas.plist");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Render(*root), "{frames:{}}");
    // A file that does not parse and one that is not there both give null, so a caller cannot tell
    // them apart by the result.
    EXPECT_EQ(engine::ReadPlistDictionary("ui/bad.plist"), nullptr);
    EXPECT_EQ(engine::ReadPlistDictionary("ui/missing.plist"), nullptr);

    // One read for each call, the missing file included, so a failed read is not tried again under
    // another path.
    ASSERT_EQ(delegate.reads.size(), 3u);
    EXPECT_EQ(delegate.reads[0].path, "ui/atlas.plist");
    EXPECT_EQ(delegate.reads[0].mode, "rb");
    EXPECT_EQ(delegate.reads[1].path, "ui/bad.plist");
    EXPECT_EQ(delegate.reads[2].path, "ui/missing.plist");
}

} // namespace
