// Runtime texts turned into the UTF-16 that Java strings are made from.
#include "GameSystem/JniText.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct TextCase {
    const char* szName;
    std::string strInput;
    std::u16string strExpected;
};

TEST(JniTextTest, ConvertsEveryKindOfRuntimeText)
{
    using namespace std::string_literals;
    const TextCase cases[] = {
        { "empty", "", u"" },
        { "ascii", "abc 123", u"abc 123" },
        { "two-byte", "caf\xC3\xA9", u"caf\u00E9" },
        { "three-byte", "\xE4\xB8\xAD\xE6\x96\x87", u"\u4E2D\u6587" },
        { "four-byte", "a\xF0\x9F\x98\x80z", u"a\U0001F600z" },
        { "highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF" },
        { "embedded NUL", "a\0b"s, u"a\0b"s },
        { "modified NUL",
            "a\xC0\x80"
            "b",
            u"a\0b"s },
        { "modified surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600" },
        { "GBK", "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587" },
        { "GBK with ASCII", "id=\xC4\xE3\xBA\xC3", u"id=\u4F60\u597D" },
        { "junk", "ab\xFF", u"ab\uFFFD" },
        { "UTF-8 then junk", "\xE4\xB8\xAD\xFF", u"\u4E2D\uFFFD" },
        { "lone surrogate, read as GBK", "\xED\xA0\x80", u"\u980E\u20AC" },
        { "lone surrogate, neither", "\xED\xA0\x80\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "overlong", "\xC1\xBF\xFF", u"\uFFFD\uFFFD\uFFFD" },
        { "cut short, read as GBK", "\xE4\xB8", u"\u6D93" },
    };
    for (const TextCase& entry : cases) {
        SCOPED_TRACE(entry.szName);
        EXPECT_EQ(entry.strExpected, QoJniUtf16(StringT(entry.strInput)));
    }
}

TEST(JniTextTest, WithoutAnEnvironmentNothingIsAskedOfTheVm)
{
    EXPECT_EQ(nullptr, QoJniNewString(nullptr, "abc"));
    EXPECT_EQ("", QoJniGetString(nullptr, nullptr));
}

} // namespace
