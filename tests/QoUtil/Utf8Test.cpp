/*
 * Tests the conversions between GBK ("Ansi") and UTF-8. Both work on whole strings by length, stop
 * quietly at the first malformed sequence and keep the part already converted, while ToAnsi
 * replaces characters GBK lacks. Their result is a reference to one shared buffer, so it holds
 * only until the next call in either direction.
 */
#include "Utf8.h"

#include "LogCapture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Qo::Utf8::FromAnsi;
using Qo::Utf8::ToAnsi;

std::string Repeat(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// Two characters: 4 bytes in GBK, 6 in UTF-8.
const std::string kGbkNiHao = "\xC4\xE3\xBA\xC3";
const std::string kUtf8NiHao = "\xE4\xBD\xA0\xE5\xA5\xBD";

struct Vector {
    const char* name;
    std::string gbk;
    std::string utf8;
};

TEST(Utf8, ConvertsBothWaysWithExactLength)
{
    const Vector vectors[] = {
        { "ni hao", kGbkNiHao, kUtf8NiHao },
        { "mixed", "A" + kGbkNiHao + " 1", "A" + kUtf8NiHao + " 1" },
        { "ascii", "plain text", "plain text" },
        { "empty", "", "" },
        { "embedded NUL", std::string("a\0b", 3), std::string("a\0b", 3) },
        // Far past any small starting buffer.
        { "long", Repeat(kGbkNiHao, 5000), Repeat(kUtf8NiHao, 5000) },
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(v.utf8, FromAnsi(v.gbk));
        EXPECT_EQ(v.gbk, ToAnsi(v.utf8));
    }
}

TEST(Utf8, StopsAtTheFirstInvalidOrIncompleteSequenceKeepingWhatCameBefore)
{
    struct Case {
        const char* name;
        bool toAnsi;
        std::string input;
        std::string expected;
    };
    // The literals are split after \xFF because a hex escape takes in every hex digit that
    // follows, and C or c would become part of it.
    const Case cases[] = {
        { "GBK cut after a lead byte", false, "A" + kGbkNiHao + "\xC4", "A" + kUtf8NiHao },
        { "GBK invalid byte", false,
            "AB\xFF"
            "CD",
            "AB" },
        { "UTF-8 invalid byte", true,
            "ab\xFF"
            "cd",
            "ab" },
        { "UTF-8 cut inside a character", true, "x\xE4\xBD", "x" },
        { "UTF-8 lone continuation byte", true, kUtf8NiHao + "\x80" + "z", kGbkNiHao },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.toAnsi ? ToAnsi(c.input) : FromAnsi(c.input));
    }
}

TEST(Utf8, CharactersGbkLacksAreTransliteratedInsteadOfStopping)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::string gbk;
    };
    // Each one half grows from 2 bytes to the 5 of " 1/2 ", so 80 bytes of input need 200 of
    // output and a buffer sized by the input would not do.
    const Case cases[] = {
        // GBK has e acute itself.
        { "e acute", "caf\xC3\xA9!", "caf\xA8\xA6!" },
        { "emoji",
            "a\xF0\x9F\x98\x80"
            "b",
            "a?b" },
        // A transliteration longer than its source, many times over.
        { "one half", Repeat("\xC2\xBD", 40), Repeat(" 1/2 ", 40) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.gbk, ToAnsi(c.utf8));
    }
}

TEST(Utf8, BothConversionsAnswerInOneSharedBuffer)
{
    LogCapture log;
    const StringT& first = FromAnsi(kGbkNiHao);
    EXPECT_EQ(kUtf8NiHao, first);
    const StringT& second = ToAnsi("plain");
    EXPECT_EQ(&first, &second);
    // The first reference now shows the second result; a caller needing both must copy one.
    EXPECT_EQ("plain", first);
    FromAnsi("x");
    EXPECT_EQ("x", second);
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
