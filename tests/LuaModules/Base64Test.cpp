// base64.encode / base64.decode as scripts call them.
#include "ModuleScriptTest.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Base64Test = ModuleScriptTest;

struct Vector {
    const char* szPlain; // a Lua string literal
    const char* szEncoded;
};

// RFC 4648's vectors (padding lengths 2, 1, 0 in turn), zero bytes and the
// two characters past the letters and digits.
const Vector kVectors[] = {
    { "''", "" },
    { "'f'", "Zg==" },
    { "'fo'", "Zm8=" },
    { "'foo'", "Zm9v" },
    { "'foob'", "Zm9vYg==" },
    { "'fooba'", "Zm9vYmE=" },
    { "'foobar'", "Zm9vYmFy" },
    { "'\\0'", "AA==" },
    { "'\\0\\0'", "AAA=" },
    { "'\\0\\0\\0'", "AAAA" },
    { "'a\\0b'", "YQBi" },
    { "'\\251\\239\\190'", "++++" },
    { "'\\255\\255\\255'", "////" },
};

TEST_F(Base64Test, EncodesAndDecodesKnownVectors)
{
    for (const Vector& vector : kVectors) {
        SCOPED_TRACE(vector.szPlain);
        EXPECT_EQ(Eval(std::string("base64.encode(") + vector.szPlain + ")"), vector.szEncoded);
        EXPECT_EQ(
            Eval(std::string("base64.decode('") + vector.szEncoded + "') == " + vector.szPlain), "true");
    }
}

TEST_F(Base64Test, RoundTripsEveryByteValueAtEveryPaddingLength)
{
    ASSERT_EQ(Run("local bytes = {}\n"
                  "for i = 0, 255 do bytes[#bytes + 1] = string.char(i) end\n"
                  "all = table.concat(bytes)\n"
                  "results = {}\n"
                  "for cut = 0, 2 do\n"
                  "  local s = all:sub(1, #all - cut)\n"
                  "  local encoded = base64.encode(s)\n"
                  "  results[#results + 1] = tostring(#encoded % 4 == 0 and base64.decode(encoded) == s)\n"
                  "end"),
        "");
    EXPECT_EQ(Eval("table.concat(results, ',')"), "true,true,true");
}

struct Junk {
    const char* szEncoded; // a Lua string literal
    const char* szPlain;
};

// Characters outside the alphabet are skipped, the first "=" ends the data
// and a lone trailing character holds no whole byte.
const Junk kJunk[] = {
    { "'Zm9v\\nYmFy'", "foobar" },
    { "'Zm9v\\r\\nYmFy\\r\\n'", "foobar" },
    { "' Z m 9 v '", "foo" },
    { "'Zm9v*Ym-E=.'", "fooba" },
    { "'\\0Zm\\2559v'", "foo" },
    { "'Zg==Zm9v'", "f" },
    { "'=Zm9v'", "" },
    { "'Zg'", "f" },
    { "'Zm8'", "fo" },
    { "'Zm9vY'", "foo" },
    { "'!!!'", "" },
    { "''", "" },
};

TEST_F(Base64Test, DecodingSkipsCharactersOutsideTheAlphabet)
{
    for (const Junk& junk : kJunk) {
        SCOPED_TRACE(junk.szEncoded);
        EXPECT_EQ(Eval(std::string("base64.decode(") + junk.szEncoded + ")"), junk.szPlain);
    }
}

TEST_F(Base64Test, TakesNumbersAsStringsAndRefusesOtherValues)
{
    EXPECT_EQ(Eval("base64.encode(123)"), "MTIz");
    EXPECT_EQ(Eval("errorof(function() base64.encode(nil) end)"),
        "eval:1: bad argument #1 to 'encode' (string expected, got nil)");
    EXPECT_EQ(Eval("errorof(function() base64.decode({}) end)"),
        "eval:1: bad argument #1 to 'decode' (string expected, got table)");
}

} // namespace
