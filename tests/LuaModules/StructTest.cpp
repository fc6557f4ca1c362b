// struct.pack / struct.unpack / struct.size as scripts call them.
#include "ModuleScriptTest.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>

namespace {

using StructTest = ModuleScriptTest;

struct PackCase {
    const char* szFormat;
    const char* szArgs; // Lua expressions after the format
    const char* szHex; // the packed bytes
};

// Fixed-size letters with explicit byte order, so the bytes are the same on
// every machine.
const PackCase kPackCases[] = {
    { "b", "-1", "ff" },
    { "b", "127", "7f" },
    { "B", "255", "ff" },
    { "B", "-1", "ff" },
    { "B", "256", "00" },
    { "<h", "-2", "feff" },
    { ">h", "-2", "fffe" },
    { "<H", "0x1234", "3412" },
    { ">H", "0x1234", "1234" },
    { "<i2", "2.9", "0200" },
    { "<i2", "-2.9", "feff" },
    { "<i3", "-2", "feffff" },
    { ">I3", "0x010203", "010203" },
    { "<i4", "-1", "ffffffff" },
    { ">I4", "0xdeadbeef", "deadbeef" },
    { "<I8", "2^63", "0000000000000080" },
    { ">i8", "-2^63", "8000000000000000" },
    { "<i9", "-2", "feffffffffffffffff" },
    { "<I9", "2^63", "000000000000008000" },
    { ">i16", "-1", "ffffffffffffffffffffffffffffffff" },
    { "<f", "1.5", "0000c03f" },
    { ">f", "-2", "c0000000" },
    { "<d", "1.5", "000000000000f83f" },
    { ">d", "1.5", "3ff8000000000000" },
    { "s", "'ab'", "616200" },
    { "s", "''", "00" },
    { "c", "'q'", "71" },
    { "c3", "'abcdef'", "616263" },
    { "c0", "'xyz'", "78797a" },
    { "c0", "''", "" },
    { "x", "", "00" },
    { "bxb", "1, 2", "010002" },
    { "< h > h", "1, 1", "01000001" },
    { "", "", "" },
    // Alignment: the smaller of the size and the current alignment; chars,
    // strings and padding are never aligned.
    { "<!4 b i4", "1, 2", "0100000002000000" },
    { "<!2 b i4", "1, 2", "010002000000" },
    { "<!4 b h", "1, 2", "01000200" },
    { "<!4 b i8", "1, 2", "010000000200000000000000" },
    { "<!8 b d", "1, 1.5", "0100000000000000000000000000f83f" },
    { "<!4 b c2 s x", "1, 'ab', 'c'",
        "0161626300"
        "00" },
    { "<!4 b i2 i4", "1, 2, 3", "0100020003000000" },
    { "<!1 b i4", "1, 2", "0102000000" },
    { "<!4 b !1 i4", "1, 2", "0102000000" },
};

TEST_F(StructTest, PacksEveryLetterAndMarker)
{
    for (const PackCase& c : kPackCases) {
        const std::string call
            = std::string("struct.pack('") + c.szFormat + "'" + (*c.szArgs ? ", " : "") + c.szArgs + ")";
        SCOPED_TRACE(call);
        EXPECT_EQ(Eval("hex(" + call + ")"), c.szHex);
    }
}

struct UnpackCase {
    const char* szCall; // the arguments of struct.unpack
    const char* szValues; // every result joined by ","
};

const UnpackCase kUnpackCases[] = {
    { "'b', '\\128'", "-128,2" },
    { "'B', '\\128'", "128,2" },
    { "'<h', '\\255\\255'", "-1,3" },
    { "'<H', '\\255\\255'", "65535,3" },
    { "'>h', '\\1\\2'", "258,3" },
    { "'>i3', '\\255\\255\\254'", "-2,4" },
    { "'<I3', '\\1\\2\\3'", "197121,4" },
    { "'>I4', '\\222\\173\\190\\239'", "3735928559,5" },
    { "'<i8', '\\254\\255\\255\\255\\255\\255\\255\\255'", "-2,9" },
    { "'<i16', ('\\255'):rep(16)", "-1,17" },
    { "'<I9', '\\5' .. ('\\0'):rep(8)", "5,10" },
    { "'<i9', '\\254' .. ('\\255'):rep(8)", "-2,10" },
    { "'<f', '\\0\\0\\192\\63'", "1.5,5" },
    { "'>d', '\\63\\248\\0\\0\\0\\0\\0\\0'", "1.5,9" },
    { "'s', 'ab\\0cd'", "ab,4" },
    { "'ss', 'ab\\0\\0'", "ab,,5" },
    { "'c2', 'abcd'", "ab,3" },
    { "'c', 'abcd'", "a,2" },
    { "'Bc0', '\\3abcd'", "abc,5" },
    { "'Bc0B', '\\0\\7'", ",7,3" },
    { "'xb', '\\1\\2'", "2,3" },
    { "'< h > h', '\\1\\0\\0\\1'", "1,1,5" },
    { "'b', 'xyz', 2", "121,3" },
    { "'c2', 'abcd', 3", "cd,5" },
    { "'', 'abc'", "1" },
    { "'', 'abc', 7", "7" },
    // An offset beyond 32 bits is kept whole, not cut to a lua_Integer.
    { "'', 'abc', 2^40", "1099511627776" },
    // Alignment counts from the start of the data, wherever reading starts.
    { "'<!4 b i4', '\\1\\0\\0\\0\\2\\0\\0\\0'", "1,2,9" },
    { "'<!4 i4', '\\0\\0\\0\\0\\3\\0\\0\\0', 2", "3,9" },
    { "'<!4 b c2 i2', '\\1ab\\0\\4\\0'", "1,ab,4,7" },
};

TEST_F(StructTest, UnpacksEveryLetterAndReturnsTheNextPosition)
{
    ASSERT_EQ(Run("function joined(...)\n"
                  "  local parts = {}\n"
                  "  for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end\n"
                  "  return table.concat(parts, ',')\n"
                  "end"),
        "");
    for (const UnpackCase& c : kUnpackCases) {
        SCOPED_TRACE(c.szCall);
        EXPECT_EQ(Eval(std::string("joined(struct.unpack(") + c.szCall + "))"), c.szValues);
    }
}

TEST_F(StructTest, RoundTripsEveryLetterInEveryByteOrderAndAlignment)
{
    // l, L and T get values that need every byte of this build's width.
    const std::string longs = sizeof(long) == 4 ? "-2^31, 2^32 - 1" : "-2^53, 2^53";
    const std::string sizeT = sizeof(size_t) == 4 ? "2^32 - 2" : "2^40";
    ASSERT_EQ(Run("local fmt = 'b B h H l L T i I i1 I2 i4 I4 i8 I8 i16 f d s c3 x'\n"
                  "local values = { -100, 200, -30000, 60000, "
                  + longs + ", " + sizeT
                  + ", -7, 7,\n"
                    "  -1, 65535, -2^31, 2^32 - 1, -2^53, 2^53, -5, 0.25, -1e300, 'zero\\255', 'abc' }\n"
                    "outcomes = {}\n"
                    "for _, marker in ipairs({ '<', '>', '!', '>!4' }) do\n"
                    "  local packed = struct.pack(marker .. fmt, unpack(values))\n"
                    "  local back = { struct.unpack(marker .. fmt, packed) }\n"
                    "  local same = #back == #values + 1 and back[#back] == #packed + 1\n"
                    "  for i = 1, #values do same = same and back[i] == values[i] end\n"
                    "  outcomes[#outcomes + 1] = tostring(same)\n"
                    "end"),
        "");
    EXPECT_EQ(Eval("table.concat(outcomes, ',')"), "true,true,true,true");
}

TEST_F(StructTest, NativeSizesAreThoseOfThisMachine)
{
    EXPECT_EQ(Eval("struct.size('b')"), "1");
    EXPECT_EQ(Eval("struct.size('h')"), std::to_string(sizeof(short)));
    EXPECT_EQ(Eval("struct.size('L')"), std::to_string(sizeof(long)));
    EXPECT_EQ(Eval("struct.size('T')"), std::to_string(sizeof(size_t)));
    EXPECT_EQ(Eval("struct.size('i')"), std::to_string(sizeof(int)));
    EXPECT_EQ(Eval("struct.size('I')"), std::to_string(sizeof(int)));
    EXPECT_EQ(Eval("struct.size('f')"), std::to_string(sizeof(float)));
    EXPECT_EQ(Eval("struct.size('d')"), std::to_string(sizeof(double)));
    EXPECT_EQ(Eval("hex(struct.pack('<l', 1))"), "01" + std::string(2 * (sizeof(long) - 1), '0'));
    EXPECT_EQ(Eval("hex(struct.pack('>T', 1))"), std::string(2 * (sizeof(size_t) - 1), '0') + "01");
    // "!" alone: the alignment a double gets after a char in a C struct.
    struct CharThenDouble {
        char c;
        double d;
    };
    EXPECT_EQ(Eval("struct.size('! b d')"), std::to_string(sizeof(CharThenDouble)));
    // Native byte order.
    const unsigned short nProbe = 1;
    const bool bLittle = *reinterpret_cast<const unsigned char*>(&nProbe) == 1;
    EXPECT_EQ(Eval("hex(struct.pack('h', 1))"), bLittle ? "0100" : "0001");
}

struct WidthCase {
    const char* szExpression;
    const char* szLp64; // 64-bit builds
    const char* szIlp32; // 32-bit builds, as on the devices
};

// What scripts see of the native-size letters at each width.
const WidthCase kWidthCases[] = {
    { "struct.size('l L T')", "24", "12" },
    { "struct.size('h i I')", "10", "10" },
    { "struct.size('!8 b l')", "16", "8" },
    { "struct.size('! b T')", "16", "8" },
    { "hex(struct.pack('<l', -2))", "feffffffffffffff", "feffffff" },
    // Only the low bytes of a wider value are kept.
    { "hex(struct.pack('<L', 2^32 + 5))", "0500000001000000", "05000000" },
    { "hex(struct.pack('>T', 2^32 + 5))", "0000000100000005", "00000005" },
    { "(struct.unpack('<L', '\\255\\255\\255\\255\\1\\0\\0\\0'))", "8589934591", "4294967295" },
    { "(struct.unpack('>l', '\\255\\255\\255\\254' .. ('\\0'):rep(4)))", "-8589934592", "-2" },
    { "select(3, struct.unpack('<!4 b L', ('\\0'):rep(16)))", "13", "9" },
};

TEST_F(StructTest, NativeLettersTakeTheBuildsWidth)
{
    ASSERT_EQ(sizeof(size_t), sizeof(long)) << "the table knows LP64 and ILP32 builds only";
    const bool bNarrow = sizeof(long) == 4;
    for (const WidthCase& c : kWidthCases) {
        SCOPED_TRACE(c.szExpression);
        EXPECT_EQ(Eval(c.szExpression), bNarrow ? c.szIlp32 : c.szLp64);
    }
}

TEST_F(StructTest, SizeCountsAlignmentAndRefusesVariableSizes)
{
    EXPECT_EQ(Eval("struct.size('')"), "0");
    EXPECT_EQ(Eval("struct.size('<!4 b i4 x c5 i2')"), "16");
    EXPECT_EQ(Eval("struct.size('i3 i16 c10')"), "29");
    // Beyond what a 32-bit size_t counts, on every build.
    EXPECT_EQ(Eval("struct.size('c2147483647 c2147483647 c2147483647')"), "6442450941");
    EXPECT_EQ(Eval("errorof(function() struct.size('i s') end)"),
        "eval:1: bad argument #1 to 'size' (options 's' and 'c0' have no fixed size)");
    EXPECT_EQ(Eval("errorof(function() struct.size('c0') end)"),
        "eval:1: bad argument #1 to 'size' (options 's' and 'c0' have no fixed size)");
}

struct ErrorCase {
    const char* szStatement;
    const char* szError;
};

const ErrorCase kErrorCases[] = {
    // Bad formats.
    { "struct.pack('y')", "invalid format option 'y'" },
    { "struct.unpack('b4', 'abcd')", "invalid format option '4'" },
    { "struct.size('i33')", "integral size 33 is out of limits [1,32]" },
    { "struct.size('i0')", "integral size 0 is out of limits [1,32]" },
    { "struct.size('!3 i')", "alignment 3 is not a power of 2" },
    { "struct.size('!0')", "alignment 0 is not a power of 2" },
    { "struct.pack('!4 i3', 1)", "format asks for alignment 3, not a power of 2" },
    { "struct.size('c99999999999')", "number in format is too large" },
    // Numbers that would wrap a 32-bit size_t to 0 and to 1.
    { "struct.size('c4294967296')", "number in format is too large" },
    { "struct.size('i4294967297')", "number in format is too large" },
    // Values that do not fit the format.
    { "struct.pack('i')", "bad argument #2 to 'pack' (number expected, got no value)" },
    { "struct.pack('b i', 1, 'x')", "bad argument #3 to 'pack' (number expected, got string)" },
    { "struct.pack('i', 1/0)", "bad argument #2 to 'pack' (integer overflow)" },
    { "struct.pack('i', 0/0)", "bad argument #2 to 'pack' (integer overflow)" },
    { "struct.pack('I8', 2^64)", "bad argument #2 to 'pack' (integer overflow)" },
    { "struct.pack('i8', -2^63 - 2^11)", "bad argument #2 to 'pack' (integer overflow)" },
    { "struct.pack('c5', 'abc')", "bad argument #2 to 'pack' (string too short)" },
    { "struct.pack('c', {})", "bad argument #2 to 'pack' (string expected, got table)" },
    { "struct.pack('s', 'a\\0b')", "bad argument #2 to 'pack' (string contains zeros)" },
    // Missing values after enough bytes that the packing buffer spilled onto
    // the Lua stack.
    { "struct.pack('c0 i', ('a'):rep(20000))", "bad argument #3 to 'pack' (number expected, got no value)" },
    { "struct.pack('c0 c0', ('a'):rep(20000))", "bad argument #3 to 'pack' (string expected, got no value)" },
    { "struct.pack('c0 s', ('a'):rep(20000))", "bad argument #3 to 'pack' (string expected, got no value)" },
    { "struct.pack('c0 d', ('a'):rep(20000))", "bad argument #3 to 'pack' (number expected, got no value)" },
    // Short data.
    { "struct.unpack('i4', 'abc')", "bad argument #2 to 'unpack' (data string too short)" },
    { "struct.unpack('<!4 b i2', '\\1\\0\\2')", "bad argument #2 to 'unpack' (data string too short)" },
    { "struct.unpack('d', ('\\0'):rep(7))", "bad argument #2 to 'unpack' (data string too short)" },
    { "struct.unpack('x', '')", "bad argument #2 to 'unpack' (data string too short)" },
    { "struct.unpack('c4', 'abc')", "bad argument #2 to 'unpack' (data string too short)" },
    { "struct.unpack('Bc0', '\\5ab')", "bad argument #2 to 'unpack' (data string too short)" },
    { "struct.unpack('b', 'a', 3)", "bad argument #2 to 'unpack' (data string too short)" },
    // Offsets and "c0" lengths beyond 32 bits are not cut to small ones.
    { "struct.unpack('b', 'abc', 2^32 + 1)", "bad argument #2 to 'unpack' (data string too short)" },
    { "struct.unpack('<I8 c0', '\\3\\0\\0\\0\\1\\0\\0\\0abc')",
        "bad argument #2 to 'unpack' (data string too short)" },
    { "struct.unpack('s', 'abc')", "unfinished string in data" },
    { "struct.unpack('s', 'abc', 5)", "unfinished string in data" },
    { "struct.unpack('c0', 'abc')", "format 'c0' needs a previous size" },
    { "struct.unpack('sc0', 'ab\\0c')", "format 'c0' needs a previous size" },
    { "struct.unpack('bc0', '\\255ab')", "format 'c0' needs a previous size" },
    { "struct.unpack('b', 'a', 0)", "bad argument #3 to 'unpack' (offset must be 1 or greater)" },
    { "struct.unpack('b', 'a', 0/0)", "bad argument #3 to 'unpack' (offset must be 1 or greater)" },
    { "struct.unpack('b', 'a', 2^64)", "bad argument #3 to 'unpack' (offset is too large)" },
    { "struct.unpack('b')", "bad argument #2 to 'unpack' (string expected, got no value)" },
};

TEST_F(StructTest, RaisesOnBadFormatsBadValuesAndShortData)
{
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.szStatement);
        // The error carries the position of the script line that called.
        EXPECT_EQ(Eval(std::string("errorof(function() local _ = ") + c.szStatement + " end)"),
            std::string("eval:1: ") + c.szError);
    }
}

TEST_F(StructTest, UnpacksManyValuesBeyondTheDefaultStackRoom)
{
    ASSERT_EQ(Run("local data = ('\\1'):rep(5000)\n"
                  "local values = { struct.unpack(('b'):rep(5000), data) }\n"
                  "count, last = #values, values[#values]"),
        "");
    EXPECT_EQ(Eval("count .. ',' .. last"), "5001,5001");
}

} // namespace
