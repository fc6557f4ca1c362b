/*
 * Covers what StringT adds to string handling: construction from null text, printf-style Format,
 * ReplaceStr and toLower. Format, ReplaceStr and toLower change the object and return it, which
 * lets a test compare the call's result directly.
 */
#include "StringT.h"

#include <gtest/gtest.h>
#include <string>

TEST(StringT, NullTextGivesEmpty)
{
    const char* none = nullptr;
    EXPECT_EQ(StringT(none), "");
    EXPECT_EQ(StringT(none, 5), "");
    // With an explicit length the null character inside the text is kept as one of the five
    // characters.
    EXPECT_EQ(StringT("ab\0cd", 5).size(), 5u);
    EXPECT_TRUE(StringT::Null.empty());
}

TEST(StringT, FormatReplacesContent)
{
    StringT text("old content");
    // %05.1f rounds to 3.1 and pads with zeros to a width of five.
    EXPECT_EQ(text.Format("%d-%s-%05.1f", 42, "x", 3.14159), "42-x-003.1");
    // Through a pointer, as a caller with a run-time format would pass it.
    StringT& (StringT::*format)(const char*, ...) = &StringT::Format;
    EXPECT_EQ((text.*format)(nullptr), "");
}

TEST(StringT, FormatLongOutput)
{
    const std::string part(700, 'q');
    StringT text;
    // The result has 1403 characters: two parts of 700 and three literal ones.
    text.Format("<%s|%s>", part.c_str(), part.c_str());
    EXPECT_EQ(text, "<" + part + "|" + part + ">");
}

TEST(StringT, FormatMayReadItsOwnContent)
{
    StringT text(300, 'z');
    const std::string before = text;
    // Both arguments point into the buffer being replaced, so the 601-character result must be
    // complete before the old content is dropped.
    text.Format("%s/%s", text.c_str(), text.c_str());
    EXPECT_EQ(text, before + "/" + before);
}

TEST(StringT, ReplaceStr)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    };
    const Case cases[] = {
        { "a.b.c", ".", "/", "a/b/c" },
        { "abcabc", "bc", "X", "aXaX" },
        { "aa", "a", "aa", "aaaa" }, // the replacement is not scanned again
        { "aaaa", "aa", "b", "bb" }, // left to right, no overlap
        { "aXbXc", "X", "", "abc" },
        { "abc", "", "zz", "abc" }, // empty needle changes nothing
        { "abc", "abcd", "z", "abc" },
        { "", "a", "b", "" },
        { "abc", "abc", "", "" },
    };
    for (const Case& c : cases) {
        StringT text(c.text);
        EXPECT_EQ(text.ReplaceStr(c.from, c.to), c.expected) << c.text << " / " << c.from << " / " << c.to;
    }
}

TEST(StringT, ToLowerOnlyChangesAsciiCapitals)
{
    // @ [ ` { are the direct neighbours of the letter ranges, and the two bytes above 0x7F are not
    // ASCII; none of them may change.
    StringT text("AZaz09@[`{\xC4\xD6 MiXeD");
    EXPECT_EQ(text.toLower(), "azaz09@[`{\xC4\xD6 mixed");
}
