// QoData's binary form: the bytes each kind of value becomes, what a reader
// makes of any bytes, and the values and sizes the form cannot carry.
#include "GameNet/QoDataHelper.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "QoDataText.h"

#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string kPath = "EnvShell/GameNet/QoData";
// The log line expected wherever the encoder or decoder hits an assertion on FALSE, which the
// tests below meet for unknown tags, empty values being read, unsupported held types and writing
// past the depth limit.
const std::string kAssertFalse = AssertLine("FALSE", kPath);

// Returns the bytes even when Serialize answers false, because several tests check what a refused
// value leaves in the buffer. The optional flag receives that answer.
std::vector<char> Encoded(const QoData& data, bool* faithful = nullptr)
{
    std::vector<char> out;
    const bool result = QoData::Serialize(data, out);
    if (faithful)
        *faithful = result;
    return out;
}

// What Deserialize makes of `bytes`, with its answer.
std::string Decoded(const std::vector<char>& bytes, bool* complete = nullptr)
{
    QoData data;
    const bool result = QoData::Deserialize(data, bytes);
    if (complete)
        *complete = result;
    return DataText(data);
}

struct EncodeCase {
    const char* szName;
    QoData value;
    const char* szBytes;
    // What the bytes read back as (the small float is stored as 0.0).
    const char* szReadBack;
};

TEST(QoDataFormatTest, EachKindEncodesAsTabledAndReadsBack)
{
    // Numbers are stored low byte first in the smallest form that takes them: 300 is 0x012C, hence
    // 03 2C 01. The one-byte form ends at 254 and the two-byte form covers -32767 to 32766, so
    // 255, 32767 and -32768 each move up one size. Strings sit in a leading table (0C, a count
    // byte, zero-ended texts), and the body refers to them by a one-byte index. In the nested row
    // "a" is both key and value, yet it is stored once, as index 0.
    const EncodeCase cases[] = {
        { "int 0", QoData(0), "01", "0" },
        { "int 5", QoData(5), "02 05", "5" },
        { "int 254", QoData(254), "02 FE", "254" },
        { "int 255", QoData(255), "03 FF 00", "255" },
        { "int 300", QoData(300), "03 2C 01", "300" },
        { "int 32766", QoData(32766), "03 FE 7F", "32766" },
        { "int 32767", QoData(32767), "04 FF 7F 00 00", "32767" },
        { "int -1", QoData(-1), "03 FF FF", "-1" },
        { "int -32767", QoData(-32767), "03 01 80", "-32767" },
        { "int -32768", QoData(-32768), "04 00 80 FF FF", "-32768" },
        { "int 40000", QoData(40000), "04 40 9C 00 00", "40000" },
        { "int max", QoData(INT_MAX), "04 FF FF FF 7F", "2147483647" },
        { "int min", QoData(INT_MIN), "04 00 00 00 80", "-2147483648" },
        { "int64 0", QoData(0LL), "0D", "0L" },
        { "int64 -2", QoData(-2LL), "0E FE FF FF FF FF FF FF FF", "-2L" },
        { "int64 max", QoData(LLONG_MAX), "0E FF FF FF FF FF FF FF 7F", "9223372036854775807L" },
        { "int64 min", QoData(LLONG_MIN), "0E 00 00 00 00 00 00 00 80", "-9223372036854775808L" },
        { "float 0.0005", QoData(0.0005f), "06", "0f" },
        { "float -0.0009", QoData(-0.0009f), "06", "0f" },
        { "float -2.5", QoData(-2.5f), "05 00 00 20 C0", "-2.5f" },
        { "float 0.001", QoData(0.001f), "05 6F 12 83 3A", "0.00100000005f" },
        { "true", QoData(true), "07", "true" },
        { "false", QoData(false), "08", "false" },
        { "string", QoData("abc"), "0C 01 61 62 63 00 09 00", "\"abc\"" },
        { "empty string", QoData(""), "0C 01 00 09 00", "\"\"" },
        { "bytes above 7F", QoData("\xC3\xA9"), "0C 01 C3 A9 00 09 00", "\"\\xC3\\xA9\"" },
        { "map a=true", MapOf({ { "a", QoData(true) } }), "0C 01 61 00 0B 01 00 00 07", "{a=true}" },
        { "empty map", MapOf({}), "0B 00 00", "{}" },
        { "empty array", ArrayOf({}), "0A 00 00", "[]" },
        { "string twice", ArrayOf({ QoData("x"), QoData("x") }), "0C 01 78 00 0A 02 00 09 00 09 00",
            "[\"x\",\"x\"]" },
        // Keys and values share one table, in the order the encoding meets them.
        { "nested", MapOf({ { "b", ArrayOf({ QoData(1), QoData("a") }) }, { "a", QoData("a") } }),
            "0C 02 61 00 62 00 0B 02 00 00 09 00 01 0A 02 00 02 01 09 00", "{a=\"a\",b=[1,\"a\"]}" },
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.szName);
        LogCapture log;
        // Starts as the opposite of the expected answer, so the check also proves that the flag
        // was written.
        bool faithful = false;
        const std::vector<char> bytes = Encoded(c.value, &faithful);
        EXPECT_EQ(HexText(bytes), c.szBytes);
        EXPECT_TRUE(faithful);
        bool complete = false;
        EXPECT_EQ(Decoded(bytes, &complete), c.szReadBack);
        EXPECT_TRUE(complete);
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    }
}

TEST(QoDataFormatTest, SerializePutsTheHeaderInFrontOfWhatTheBufferHeld)
{
    // The body is appended after AA BB, while the string table goes before them. Only a buffer
    // that starts out empty therefore has its root value directly behind the header, where
    // Deserialize looks for it.
    std::vector<char> out = HexBytes("AA BB");
    EXPECT_TRUE(QoData::Serialize(QoData("k"), out));
    EXPECT_EQ(HexText(out), "0C 01 6B 00 AA BB 09 00");
}

TEST(QoDataFormatTest, NestedValuesRoundTrip)
{
    // Listed twice in "bag" below, so both elements share one map. The form has no notion of
    // sharing: the map is written out twice, and comparing texts checks equal content, not shared
    // identity.
    const QoData inner = MapOf({ { "Deep", ArrayOf({ QoData(true), QoData(7LL), QoData(-2.5f) }) } });
    const QoData cases[] = {
        ArrayOf({ ArrayOf({ ArrayOf({}) }), MapOf({}), QoData("") }),
        MapOf({ { "hp", QoData(40000) }, { "name", QoData("hero") }, { "bag", ArrayOf({ inner, inner }) },
            { "id", QoData(123456789012LL) } }),
        ArrayOf({ QoData("s1"), MapOf({ { "s1", QoData("s2") }, { "s2", QoData("s1") } }), QoData("s2") }),
    };
    for (const QoData& value : cases) {
        SCOPED_TRACE(DataText(value));
        bool complete = false;
        EXPECT_EQ(Decoded(Encoded(value), &complete), DataText(value));
        EXPECT_TRUE(complete);
    }
}

struct DecodeCase {
    const char* szName;
    const char* szBytes;
    const char* szValue;
    bool bComplete;
    // A log line expected (check lines and assertions, "<N>" for the number).
    std::string strLine;
};

// The answer of Deserialize is about whether the bytes lasted, not whether they made sense.
// Unknown tags and indexes outside the table still count as complete and leave nil or an empty key
// behind.
TEST(QoDataFormatTest, ReadersDecodeAnyBytesAndSayWhenTheyAreCutShort)
{
    const std::string duplicate = CheckLine("iter == ref->end()", kPath);
    // In the repeated-key row the table holds "Name" and "name". Both lower to the same key, so
    // the entry with value 1 stays, the one with value 2 is dropped, and its bytes are still
    // consumed. A count larger than the remaining bytes is no error in itself: elements are read
    // until one cannot be, and the containers opened so far are kept, which is how three full
    // counts in a row give [[{}]].
    const DecodeCase cases[] = {
        { "1-byte int 0", "02 00", "0", true, "" },
        { "2-byte -32768", "03 00 80", "-32768", true, "" },
        { "tiny float written as 05", "05 01 00 00 00", "1.40129846e-45f", true, "" },
        { "bytes after the root", "02 05 FF FF", "5", true, "" },
        { "header without strings", "0C 00 07", "true", true, "" },
        { "string index outside the table", "09 05", "nil", true, "" },
        { "key index outside the table", "0C 01 61 00 0B 01 00 05 07", "{=true}", true, "" },
        { "repeated key keeps the first", "0C 02 4E 61 6D 65 00 6E 61 6D 65 00 0B 02 00 00 02 01 01 02 02",
            "{name=1}", true, duplicate },
        { "upper-case key lowered", "0C 01 4B 45 59 00 0B 01 00 00 07", "{key=true}", true, "" },
        { "empty value", "00", "nil", true, kAssertFalse },
        { "unknown tag", "FF", "nil", true, kAssertFalse },
        { "marker as a value", "0C 00 0C", "nil", true, kAssertFalse },
        { "unknown tags in an array", "0A 03 00 FF 07 10", "[nil,true,nil]", true, kAssertFalse },
        { "empty input", "", "nil", false, "" },
        { "count byte missing", "0C", "nil", false, "" },
        { "string without its zero", "0C 01 61 62", "nil", false, "" },
        { "table shorter than its count", "0C 02 61 00", "nil", false, "" },
        { "4-byte int cut", "04 40 9C 00", "nil", false, "" },
        { "8-byte int cut", "0E 01 02 03 04 05 06 07", "nil", false, "" },
        { "count cut", "0A 01", "nil", false, "" },
        { "full count, no elements", "0A FF FF", "[]", false, "" },
        { "nested full counts", "0A FF FF 0A FF FF 0B FF FF", "[[{}]]", false, "" },
        { "map key missing", "0B 02 00 00 07", "{=true}", false, "" },
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.szName);
        LogCapture log;
        bool complete = !c.bComplete;
        EXPECT_EQ(Decoded(HexBytes(c.szBytes), &complete), c.szValue);
        EXPECT_EQ(complete, c.bComplete);
        // A row without a line demands a silent log, so cut input and indexes outside the table
        // must be reported through the result alone and not by an assertion.
        if (c.strLine.empty())
            EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
        else
            EXPECT_TRUE(HasLineLike(log, c.strLine)) << c.strLine;
    }
}

TEST(QoDataFormatTest, ACutBufferKeepsWhatWasReadWhole)
{
    // {a=1, b=[300, "x", [7]], c="x"}: table a, b, x, c; the body starts at 10.
    const std::vector<char> full = Encoded(MapOf({ { "a", QoData(1) },
        { "b", ArrayOf({ QoData(300), QoData("x"), ArrayOf({ QoData(7) }) }) }, { "c", QoData("x") } }));
    // Fatal on mismatch, because the cut positions below are offsets into exactly these 33 bytes.
    ASSERT_EQ(HexText(full),
        "0C 04 61 00 62 00 78 00 63 00 0B 03 00 00 02 01 01 0A 03 00 03 2C 01 09 02 0A 01 00 02 07 03 09 02");
    // An element or entry appears only once its value is whole. A cut at 12 splits the map's
    // count, so there is no map at all, while 13 gives {}. At 17 the key index of "b" is there
    // without a value, so the entry is missing. At 22 the array is open but 300 lacks its high
    // byte, which leaves b=[].
    const struct {
        size_t length;
        const char* szValue;
    } cuts[] = {
        { 0, "nil" },
        { 5, "nil" },
        { 10, "nil" },
        { 12, "nil" },
        { 13, "{}" },
        { 15, "{}" },
        { 16, "{a=1}" },
        { 17, "{a=1}" },
        { 22, "{a=1,b=[]}" },
        { 25, "{a=1,b=[300,\"x\"]}" },
        { 28, "{a=1,b=[300,\"x\",[]]}" },
        { 29, "{a=1,b=[300,\"x\",[]]}" },
        { 32, "{a=1,b=[300,\"x\",[7]]}" },
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.length);
        bool complete = true;
        EXPECT_EQ(
            Decoded(std::vector<char>(full.begin(), full.begin() + cut.length), &complete), cut.szValue);
        EXPECT_FALSE(complete);
    }
    // Every other cut is refused as well.
    for (size_t length = 0; length < full.size(); ++length) {
        bool complete = true;
        Decoded(std::vector<char>(full.begin(), full.begin() + length), &complete);
        EXPECT_FALSE(complete) << length;
    }
}

// `levels` arrays nested in one another, the innermost holding 1.
QoData Nested(int levels)
{
    // Each pass wraps the previous value in a new one-element array, so zero levels give the plain
    // 1 and two levels give [[1]].
    QoData value(1);
    for (int i = 0; i < levels; ++i)
        value = ArrayOf({ value });
    return value;
}

// Spells the same nesting directly as bytes: every level is 0A with a count of one, followed by
// the innermost bytes. Two levels around "02 01" read as [[1]]. Being built without the encoder,
// it can describe nesting deeper than the encoder would write.
std::vector<char> NestedBytes(int levels, const char* szInnermost)
{
    std::string hex;
    for (int i = 0; i < levels; ++i)
        hex += "0A 01 00 ";
    return HexBytes(hex + szInnermost);
}

TEST(QoDataFormatTest, ReadersStopPastTheDepthLimit)
{
    {
        LogCapture log;
        QoData data;
        // Only containers count towards the limit, so a number inside the innermost permitted
        // array is still read.
        EXPECT_TRUE(QoData::Deserialize(data, NestedBytes(QoData::kMaxDepth, "02 01")));
        EXPECT_EQ(NestingDepth(data), QoData::kMaxDepth);
        EXPECT_TRUE(log.Lines().empty());
    }
    // An empty array, an empty map and two further levels all cross the limit. Even an empty
    // container is refused there, since the depth is what counts and not the content.
    const char* deeper[] = { "0A 00 00", "0B 00 00", "0A 01 00 0A 01 00 01" };
    for (const char* szInnermost : deeper) {
        SCOPED_TRACE(szInnermost);
        LogCapture log;
        QoData data;
        EXPECT_FALSE(QoData::Deserialize(data, NestedBytes(QoData::kMaxDepth, szInnermost)));
        // The levels up to the limit are kept, and no container beyond them is added to the
        // result.
        EXPECT_EQ(NestingDepth(data), QoData::kMaxDepth);
        EXPECT_TRUE(HasCheckLine(log, "depth <= QoData::kMaxDepth", kPath));
    }
}

TEST(QoDataFormatTest, WritersReplaceWhatIsNestedTooDeep)
{
    {
        LogCapture log;
        bool faithful = false;
        bool complete = false;
        const QoData value = Nested(QoData::kMaxDepth);
        EXPECT_EQ(Decoded(Encoded(value, &faithful), &complete), DataText(value));
        EXPECT_TRUE(faithful);
        EXPECT_TRUE(complete);
        EXPECT_TRUE(log.Lines().empty());
    }
    LogCapture log;
    bool faithful = true;
    // One level too many: the innermost array is replaced by the single byte 00. The array around
    // it still states a count of one, so the output remains well formed although the answer is
    // false.
    const std::vector<char> bytes = Encoded(Nested(QoData::kMaxDepth + 1), &faithful);
    EXPECT_FALSE(faithful);
    EXPECT_TRUE(HasLineLike(log, kAssertFalse));
    EXPECT_EQ(bytes, NestedBytes(QoData::kMaxDepth, "00"));

    // A container holding itself ends at the limit too.
    QoData loop = QoDataHelper::MakeArray();
    // Copies share their container, so this makes the array its own only element. Without the
    // depth limit the writer would recurse without end. Each level again has one element, which is
    // why the bytes match those of the value nested too deep.
    loop.AddChild(loop);
    EXPECT_EQ(Encoded(loop, &faithful), NestedBytes(QoData::kMaxDepth, "00"));
    EXPECT_FALSE(faithful);
    // Emptying the array breaks the reference cycle. Otherwise the container would keep itself
    // alive after `loop` is gone.
    loop.Resize(0);
}

TEST(QoDataFormatTest, AnEmptyValueIsWrittenAsOneByteAndTheRestStaysReadable)
{
    LogCapture log;
    QoData map;
    // The writable index inserts an empty value under the key, and nothing is assigned to it.
    map["hole"];
    map["next"] = QoData(5);
    bool faithful = false;
    const std::vector<char> bytes = Encoded(map, &faithful);
    // After the count 02 00 come the two entries: 00 00 is key index 0 with the empty value, and
    // 01 02 05 is key index 1 with the number 5.
    EXPECT_EQ(HexText(bytes), "0C 02 68 6F 6C 65 00 6E 65 78 74 00 0B 02 00 00 00 01 02 05");
    EXPECT_TRUE(faithful);
    // Checked before decoding, because the same capture then receives the assertion that reading
    // the 00 byte raises. Writing an empty value is silent; reading one is not.
    EXPECT_TRUE(log.Lines().empty());
    bool complete = false;
    EXPECT_EQ(Decoded(bytes, &complete), "{hole=nil,next=5}");
    EXPECT_TRUE(complete);
    EXPECT_TRUE(HasLineLike(log, kAssertFalse));
}

TEST(QoDataFormatTest, AHeldTypeOutsideTheFormIsWrittenAsAnEmptyValue)
{
    QoData odd;
    // Assigning through the base class puts a double into the value, a type for which the form has
    // no tag.
    static_cast<QoAny&>(odd) = 2.5;
    LogCapture log;
    bool faithful = true;
    // The double takes one 00 byte in its place, so the count stays 2 and the following number is
    // still found.
    EXPECT_EQ(HexText(Encoded(ArrayOf({ odd, QoData(1) }), &faithful)), "0A 02 00 00 02 01");
    EXPECT_FALSE(faithful);
    EXPECT_TRUE(HasLineLike(log, kAssertFalse));
}

// The table's count is a single byte and stops at 255 entries, so the last of the 256 texts,
// "s255", is the one refused.
TEST(QoDataFormatTest, TheTableRefusesA256thDistinctString)
{
    const std::string full = CheckLine("nStrings < QoData::kMaxStrings", kPath);
    QoData strings = QoDataHelper::MakeArray();
    QoData keys = QoDataHelper::MakeMap();
    std::string expected = "[";
    for (int i = 0; i < 256; ++i) {
        char text[8];
        // Three padded digits make the sorted key order equal to the numeric order, so the map
        // also meets "s255" last.
        std::snprintf(text, sizeof(text), "s%03d", i);
        strings.AddChild(QoData(text));
        keys.AddChild(text, QoData(i));
        expected += i == 255 ? "nil]" : "\"" + std::string(text) + "\",";
    }
    // Known strings are still found once the table is full.
    strings.AddChild(QoData("s000"));
    // Turns the closing bracket into a comma so that the repeated "s000" can follow as element
    // 257.
    expected.back() = ',';
    expected += "\"s000\"]";

    LogCapture log;
    bool faithful = true;
    std::vector<char> bytes = Encoded(strings, &faithful);
    EXPECT_FALSE(faithful);
    EXPECT_TRUE(HasLineLike(log, full));
    // The cast is needed because a signed char would show the count byte FF as -1.
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 255u);
    bool complete = false;
    // A refused element becomes nil instead of vanishing, so the elements after it keep their
    // positions.
    EXPECT_EQ(Decoded(bytes, &complete), expected);
    EXPECT_TRUE(complete);

    // As a key, the string's entry is left out and the count says so.
    LogCapture keyLog;
    bytes = Encoded(keys, &faithful);
    EXPECT_FALSE(faithful);
    EXPECT_TRUE(HasLineLike(keyLog, full));
    QoData read;
    EXPECT_TRUE(QoData::Deserialize(read, bytes));
    EXPECT_EQ(read.Size(), 255u);
    EXPECT_EQ(DataText(read.GetByKey("s254")), "254");
    EXPECT_TRUE(read.GetByKey("s255").Empty());
}

TEST(QoDataFormatTest, ACountStopsAt65535)
{
    QoData array;
    ASSERT_TRUE(array.Resize(QoData::kMaxCount + 1));
    // Values run from 1 to 200, so each takes exactly two bytes. A zero would take one and upset
    // the size check below.
    for (unsigned i = 0; i < array.Size(); ++i)
        array[static_cast<int>(i)] = QoData(static_cast<int>(i % 200) + 1);
    LogCapture log;
    bool faithful = true;
    const std::vector<char> bytes = Encoded(array, &faithful);
    EXPECT_FALSE(faithful);
    EXPECT_TRUE(HasCheckLine(log, "nCount <= QoData::kMaxCount", kPath));
    EXPECT_EQ(HexText(std::vector<char>(bytes.begin(), bytes.begin() + 3)), "0A FF FF");
    EXPECT_EQ(bytes.size(), 3u + 2u * QoData::kMaxCount);
    QoData read;
    EXPECT_TRUE(QoData::Deserialize(read, bytes));
    const QoData& readOnly = read;
    ASSERT_EQ(readOnly.Size(), QoData::kMaxCount);
    // The last kept index is 65534, where 65534 % 200 is 134, so the value read must be 135.
    EXPECT_EQ(readOnly[static_cast<int>(QoData::kMaxCount) - 1].asInt(), 65534 % 200 + 1);
}

TEST(QoDataFormatTest, AStringWithAZeroByteIsRefused)
{
    using namespace std::string_literals;
    const std::string refused = CheckLine("text.find('\\0') == StringT::npos", kPath);
    // The literal with the s suffix keeps all three characters; built from a plain char pointer
    // the string would end after "a".
    const StringT zero("a\0b"s);
    LogCapture log;
    bool faithful = true;
    std::vector<char> bytes = Encoded(ArrayOf({ QoData(zero), QoData("ok") }), &faithful);
    EXPECT_FALSE(faithful);
    EXPECT_TRUE(HasLineLike(log, refused));
    // Table entries end at a zero byte, so storing this string would split it in two and shift
    // every later index. It is kept out of the table, its element becomes 00, and "ok" gets index
    // 0.
    EXPECT_EQ(HexText(bytes), "0C 01 6F 6B 00 0A 02 00 00 09 00");

    LogCapture keyLog;
    QoData map;
    map[zero] = QoData(1);
    map["ok"] = QoData(2);
    bytes = Encoded(map, &faithful);
    EXPECT_FALSE(faithful);
    EXPECT_TRUE(HasLineLike(keyLog, refused));
    bool complete = false;
    // A refused key has no index to write, so its whole entry is left out, unlike an array
    // element, which leaves an empty value in its place.
    EXPECT_EQ(Decoded(bytes, &complete), "{ok=2}");
    EXPECT_TRUE(complete);
}

TEST(QoDataFormatTest, BuildingBlocksWorkOnTheirOwn)
{
    std::vector<char> out;
    // "known" already has index 0, so writing it adds only the index byte. "new" is appended to
    // the table and gets index 1.
    std::vector<StringT> strings = { "known" };
    EXPECT_TRUE(QoData::WriteString("known", out, strings));
    EXPECT_TRUE(QoData::WriteString("new", out, strings));
    EXPECT_EQ(HexText(out), "00 01");
    EXPECT_EQ(strings, (std::vector<StringT> { "known", "new" }));

    const unsigned char front[] = { 0xAB, 0xCD };
    // Front insertion keeps the order of the bytes given, AB before CD. A negative length writes
    // nothing.
    QoData::WriteData(out, front, 2, true);
    QoData::WriteData(out, front, 1, false);
    QoData::WriteData(out, front, -1, false);
    EXPECT_EQ(HexText(out), "AB CD 00 01 AB");

    int pos = 3;
    unsigned char read[2] = { 0x11, 0x22 };
    // Two bytes remain from position 3, so asking for three fails and leaves both the position and
    // the target untouched.
    EXPECT_FALSE(QoData::ReadBytes(out, pos, read, 3));
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(read[0], 0x11);
    EXPECT_TRUE(QoData::ReadBytes(out, pos, read, 2));
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(read[0], 0x01);
    EXPECT_EQ(read[1], 0xAB);
    pos = -1;
    EXPECT_FALSE(QoData::ReadBytes(out, pos, read, 1));
    // The buffer has five bytes, so 6 lies past its end, and even a read of zero bytes is refused
    // there.
    pos = 6;
    EXPECT_FALSE(QoData::ReadBytes(out, pos, read, 0));

    // Two values in a row without a header: DataFromBuffer takes its strings from the table filled
    // above and leaves the position behind the value it read, 7 after the array, so the next call
    // continues there. Unlike Deserialize, it replaces a value already held.
    const std::vector<char> body = HexBytes("0A 02 00 09 01 09 00 02 05");
    pos = 0;
    QoData value(3);
    EXPECT_TRUE(value.DataFromBuffer(body, pos, strings));
    EXPECT_EQ(DataText(value), "[\"new\",\"known\"]");
    EXPECT_EQ(pos, 7);
    EXPECT_TRUE(value.DataFromBuffer(body, pos, strings));
    EXPECT_EQ(DataText(value), "5");
}

} // namespace
