// The schema registry's declarations and queries, driven from C++.

#include "KFDBInfoFinderImpl.h"
#include "LogCapture.h"
#include "LogLines.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <string>
#include <vector>

namespace {

using FILE_STRUCT = KFDBInfoFinderImpl::FILE_STRUCT;

const char kRegistryPath[] = "EnvConfig/src/KFDBInfoFinderImpl";
// Written as escapes, the two bytes do not depend on the encoding of this source file. \xA2 ends
// at T because T is no hex digit; a letter A to F in its place would be taken into the escape.
const char kIndexAssert[] = "0 && \"Index field must be T_UINT\xA1\xA2T_LPCSTR!\"";

// UTF-8 text in GBK, by the C library's converter (independent of the runtime).
std::string ToGbk(const std::string& utf8)
{
    iconv_t conv = iconv_open("GBK", "UTF-8");
    // iconv_open reports failure as -1 cast to its handle type, not as null. The empty string
    // returned then fails the comparison with a non-empty description.
    if (conv == reinterpret_cast<iconv_t>(-1))
        return std::string();
    std::string in(utf8);
    // A character takes at least one byte in UTF-8 and at most two in GBK, so twice the input
    // length is enough. "纹理文件" is 12 bytes long, which gives a buffer of 28 bytes, of which 8 are
    // used.
    std::string out(in.size() * 2 + 4, '\0');
    // iconv advances both pointers and counts both lengths down. It also wants a non-const source,
    // which the copy of the input provides.
    char* src = &in[0];
    char* dst = &out[0];
    size_t srcLeft = in.size();
    size_t dstLeft = out.size();
    const size_t done = iconv(conv, &src, &srcLeft, &dst, &dstLeft);
    // Closed before the result is checked, so the failure path releases the converter too.
    iconv_close(conv);
    if (done == static_cast<size_t>(-1))
        return std::string();
    // Cuts off what iconv left unused: for the 12-byte text above, 28 - 20 = 8 bytes remain.
    // Trailing zeros would break the comparison.
    out.resize(out.size() - dstLeft);
    return out;
}

std::string Name(const KFDBInfoFinderImpl& r, unsigned i)
{
    const char* out = nullptr;
    return r.GetFileName(i, out) ? std::string(out) : std::string("<none>");
}

TEST(KFDBInfoFinderTest, BuiltinTablesComeFirstWithTheirColumnsAndGbkTexts)
{
    // Has to exist before the accessors are called, because the "succ" line counted below is
    // logged during those calls.
    LogCapture log;
    // Empty resource path and no scripts in the working folder: only the built-ins.
    KFDBInfoFinderImpl* r = KFDBGetFileInfo();
    ASSERT_EQ(r, GetFdbInfoFinder());
    EXPECT_EQ(CountLinesLike(log, AssertLine("succ", kRegistryPath)), 1u);

    ASSERT_EQ(r->GetFileAmount(), 2u);
    const char* path = nullptr;
    r->GetFilePath(path);
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "/db/");

    struct Column {
        KFDB_FIELD_TYPE eType;
        const char* name;
        const char* descUtf8;
    };
    struct Table {
        const char* name;
        const char* structName;
        const char* descUtf8;
        // Position of the index column, or -1 for a table without one.
        int index;
        std::vector<Column> columns;
    };
    const Table tables[] = {
        { "System", "FDB_SYSTEM", "游戏系统配置", -1,
            { { T_UCHAR, "ucFontAnti", "是否开启文字抗锯齿" }, { T_UCHAR, "ucFrameRate", "是否显示帧率" },
                { T_UCHAR, "ucNetThruput", "是否显示网络流量" },
                { T_UCHAR, "ucProcessFrameRate", "逻辑帧率" },
                { T_UCHAR, "ucMinRenderFrameRate", "最小渲染帧率" },
                { T_UCHAR, "ucMaxRenderFrameRate", "最大渲染帧率" },
                { T_UINT, "uMaxLeaveTime", "离开多少分钟后重新检查自动更新" } } },
        { "SpriteMap", "FDB_SPRITE_MAP", "纹理图集", 0,
            { { T_LPCSTR, "file", "纹理文件" }, { T_LPCSTR, "plist", "纹理图集" } } },
    };
    for (unsigned i = 0; i < 2; ++i) {
        const Table& t = tables[i];
        SCOPED_TRACE(t.name);
        EXPECT_EQ(Name(*r, i), t.name);
        StringT structName;
        ASSERT_TRUE(r->GetFileStruct(i, structName));
        EXPECT_EQ(structName, t.structName);
        const char* desc = nullptr;
        // A refusal has to stop the test here: desc would still be null, and building a
        // std::string from null is undefined.
        ASSERT_TRUE(r->GetFileDesc(i, desc));
        EXPECT_EQ(std::string(desc), ToGbk(t.descUtf8));
        EXPECT_EQ(r->GetFileIndexField(i), t.index);
        // The counts must agree before the loop, which takes its bound from the expected columns
        // and asks the registry for the same positions.
        ASSERT_EQ(r->GetFieldAmount(i), t.columns.size());
        for (unsigned j = 0; j < t.columns.size(); ++j) {
            const char* name = nullptr;
            const char* fieldDesc = nullptr;
            EXPECT_EQ(r->GetFieldType(i, j), t.columns[j].eType);
            ASSERT_TRUE(r->GetFieldName(i, j, name));
            EXPECT_STREQ(name, t.columns[j].name);
            ASSERT_TRUE(r->GetFieldDesc(i, j, fieldDesc));
            EXPECT_EQ(std::string(fieldDesc), ToGbk(t.columns[j].descUtf8));
        }
    }
    // Native code reads these records in place as FDB_SYSTEM / FDB_SPRITE_MAP.
    const unsigned widths[] = { 1, 1, 2, 2, 4, 4, 4, 8, 8, 8, 4 };
    // The widths above are looked up by eType, so their order has to follow KFDB_FIELD_TYPE.
    // System adds up to 6 * 1 + 4 = 10 bytes and SpriteMap to 4 + 4 = 8, a text cell counting 4.
    // Padding in either struct would make its sizeof differ from the sum.
    const size_t recordSizes[] = { sizeof(FDB_SYSTEM), sizeof(FDB_SPRITE_MAP) };
    // The two constants also pick the entry of recordSizes, so that array must keep System at 0
    // and SpriteMap at 1.
    for (unsigned i : { unsigned(FDB_SYSTEM_IDX), unsigned(FDB_SPRITE_MAP_IDX) }) {
        std::vector<KFDB_FIELD> fields;
        ASSERT_TRUE(r->GetFieldInfo(i, fields));
        size_t width = 0;
        for (const KFDB_FIELD& f : fields)
            width += widths[f.eType];
        EXPECT_EQ(width, recordSizes[i]);
    }
}

TEST(KFDBInfoFinderTest, InitDropsEarlierDeclarations)
{
    KFDBInfoFinderImpl r;
    FILE_STRUCT s;
    r.AddField(s, T_INT, "id");
    r.AddStruct("FDB_SYSTEM", s); // would shadow the built-in if Init kept it
    r.AddStruct("OLD", s);
    r.AddFile("Old", "", "OLD");
    {
        // The inner block ends this capture before the second one starts, so lines logged by Init
        // cannot satisfy the check at the end.
        LogCapture log;
        r.Init(StringT());
    }
    ASSERT_EQ(r.GetFileAmount(), 2u);
    EXPECT_EQ(Name(r, 0), "System");
    // Seven columns are those of the built-in table; the FDB_SYSTEM declared above would give 1.
    EXPECT_EQ(r.GetFieldAmount(0), 7u);
    LogCapture log;
    // OLD was declared before Init, so this refusal shows that structures are dropped along with
    // tables.
    r.AddFile("Again", "", "OLD");
    EXPECT_EQ(r.GetFileAmount(), 2u);
    EXPECT_TRUE(log.Contains("*ASSERT(0 && \"This structure is undefined!\") in "));
}

TEST(KFDBInfoFinderTest, IndexColumnMustBeAnIntegerOrText)
{
    const struct {
        KFDB_FIELD_TYPE eType;
        bool accepted;
    } cases[] = {
        { T_CHAR, false },
        { T_UCHAR, false },
        { T_SHORT, false },
        { T_USHORT, false },
        { T_INT, true },
        { T_UINT, true },
        { T_FLOAT, false },
        { T_DOUBLE, false },
        { T_INT64, false },
        { T_UINT64, false },
        { T_LPCSTR, true },
    };
    KFDBInfoFinderImpl r;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.eType));
        LogCapture log;
        FILE_STRUCT s;
        // Two plain columns come first so that an accepted key lands at position 2, which cannot
        // be confused with a default of 0 or -1.
        r.AddField(s, T_UCHAR, "a");
        r.AddField(s, T_UCHAR, "b");
        r.AddField(s, c.eType, "key", true, -3, 9);
        EXPECT_EQ(CountLinesLike(log, AssertLine(kIndexAssert, kRegistryPath)), c.accepted ? 0u : 1u);
        if (c.accepted) {
            ASSERT_EQ(s.vecFields.size(), 3u);
            EXPECT_EQ(s.nIndexField, 2);
            EXPECT_EQ(s.vecFields[2].eType, c.eType);
            EXPECT_EQ(s.vecFields[2].strName, "key");
            EXPECT_EQ(s.vecFields[2].nLower, -3);
            EXPECT_EQ(s.vecFields[2].nUpper, 9);
            EXPECT_TRUE(s.vecFields[2].strDesc.empty());
        } else {
            // A refused column is not kept as an ordinary one either: the two earlier columns stay
            // and no index is set.
            EXPECT_EQ(s.vecFields.size(), 2u);
            EXPECT_EQ(s.nIndexField, -1);
        }
    }
}

TEST(KFDBInfoFinderTest, SetFieldDescDescribesTheLastColumnOnly)
{
    KFDBInfoFinderImpl r;
    FILE_STRUCT s;
    // With no column yet, the call must change nothing and must not reach for a last element.
    r.SetFieldDesc(s, "nothing to describe");
    EXPECT_TRUE(s.vecFields.empty());

    r.AddField(s, T_INT, "a");
    r.AddField(s, T_FLOAT, "b");
    r.SetFieldDesc(s, "first");
    r.SetFieldDesc(s, "second");
    ASSERT_EQ(s.vecFields.size(), 2u);
    EXPECT_TRUE(s.vecFields[0].strDesc.empty());
    EXPECT_EQ(s.vecFields[1].strDesc, "second");
}

TEST(KFDBInfoFinderTest, TablesCopyTheirStructureAndKeepTheFirstDeclaration)
{
    KFDBInfoFinderImpl r;
    LogCapture log;
    FILE_STRUCT item;
    r.AddField(item, T_UINT, "id", true, 1, 100);
    r.AddField(item, T_LPCSTR, "name");
    r.AddStruct("ITEM", item);

    FILE_STRUCT other;
    r.AddField(other, T_DOUBLE, "x");
    // The second ITEM is dropped with an assertion. The field checks below still find T_UINT and
    // "name", not the single T_DOUBLE declared here.
    r.AddStruct("ITEM", other);
    EXPECT_TRUE(log.Contains("*ASSERT(0) in "));

    r.AddField(item, T_FLOAT, "late"); // after AddStruct: not part of ITEM
    // Two of the four AddFile calls from here on are kept, "Item" and "item". The exact repeat and
    // the table naming an undeclared structure are refused.
    r.AddFile("Item", "items", "ITEM");
    r.AddFile("Item", "again", "ITEM");
    EXPECT_TRUE(log.Contains("*ASSERT(0 && \"Duplicate FileName!\") in "));
    r.AddFile("item", "names differ in case", "ITEM");
    r.AddFile("Ghost", "", "NOPE");
    EXPECT_TRUE(log.Contains("*ASSERT(0 && \"This structure is undefined!\") in "));

    ASSERT_EQ(r.GetFileAmount(), 2u);
    EXPECT_EQ(Name(r, 0), "Item");
    EXPECT_EQ(Name(r, 1), "item");
    const char* desc = nullptr;
    ASSERT_TRUE(r.GetFileDesc(0, desc));
    EXPECT_STREQ(desc, "items");
    EXPECT_EQ(r.GetFileIndexField(0), 0);

    std::vector<KFDB_FIELD> fields;
    ASSERT_TRUE(r.GetFieldInfo(0, fields));
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].eType, T_UINT);
    EXPECT_EQ(fields[1].strName, "name");
    int lower = 0, upper = 0;
    ASSERT_TRUE(r.GetFieldLimit(0, 0, lower, upper));
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 100);
}

TEST(KFDBInfoFinderTest, OutOfRangeQueriesAnswerNoAndLeaveOutputs)
{
    KFDBInfoFinderImpl r;
    // Init has not run on this object, so there is no path to hand out and the pointer stays as it
    // was.
    const char* path = "unchanged";
    r.GetFilePath(path);
    EXPECT_STREQ(path, "unchanged");

    FILE_STRUCT s;
    r.AddField(s, T_UCHAR, "a");
    r.AddField(s, T_UINT, "b");
    r.AddStruct("S", s);
    r.AddFile("T", "", "S");

    // Table 0 has two columns, so { 0, 2 } is the first column past the end and { 1, 0 } the first
    // table past the end. ~0u is the largest unsigned value, where a check that adds 1 would wrap
    // to 0 and let it through.
    const struct {
        unsigned i, j;
    } cases[] = { { 0, 2 }, { 0, 1000 }, { 1, 0 }, { ~0u, 0 }, { 0, ~0u } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << "," << c.j);
        const char* out = "unchanged";
        int lower = 11, upper = 12;
        // GetFieldType has no separate way to report failure, so T_CHAR doubles as the answer for
        // a bad position. Neither column here is T_CHAR, so a real type cannot be mistaken for it.
        EXPECT_EQ(r.GetFieldType(c.i, c.j), T_CHAR);
        EXPECT_FALSE(r.GetFieldName(c.i, c.j, out));
        EXPECT_FALSE(r.GetFieldDesc(c.i, c.j, out));
        EXPECT_FALSE(r.GetFieldLimit(c.i, c.j, lower, upper));
        EXPECT_STREQ(out, "unchanged");
        EXPECT_EQ(lower, 11);
        EXPECT_EQ(upper, 12);
    }
    EXPECT_EQ(r.GetFieldType(0, 1), T_UINT);

    for (unsigned i : { 1u, 7u, ~0u }) {
        const char* out = "unchanged";
        StringT structName("unchanged");
        // Three default entries make a cleared or refilled vector visible by its size.
        std::vector<KFDB_FIELD> fields(3);
        EXPECT_FALSE(r.GetFileName(i, out));
        EXPECT_FALSE(r.GetFileDesc(i, out));
        EXPECT_STREQ(out, "unchanged");
        EXPECT_FALSE(r.GetFileStruct(i, structName));
        EXPECT_EQ(structName, "unchanged");
        EXPECT_FALSE(r.GetFieldInfo(i, fields));
        EXPECT_EQ(fields.size(), 3u);
        EXPECT_EQ(r.GetFieldAmount(i), 0u);
        // A table without an index column also answers -1, so this value alone does not tell
        // whether the table exists.
        EXPECT_EQ(r.GetFileIndexField(i), -1);
    }
}

} // namespace
