// QoData values in memory: what each kind answers, the accessors, the
// writable forms that turn an empty value into a container, shared
// containers and their release.
#include "GameNet/QoDataHelper.h"
#include "LeakScope.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "QoDataText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string kPath = "EnvShell/GameNet/QoData";

// One row states the answer of every accessor, so a value of one kind is also shown to give zero,
// false or an empty string when asked for another. Nothing is converted: the string "7" answers 0
// as an int.
struct KindCase {
    const char* szName;
    QoData value;
    int nInt;
    long long llInt64;
    float fFloat;
    bool bBool;
    const char* szString;
    unsigned nSize;
    // Which of IsInt, IsInt64, IsFloat, IsBool, IsString, IsArray, IsMap hold.
    const char* szKinds;
};

// Each kind has a fixed place in the text, so an int gives "i------" and a value that claimed two
// kinds would show two letters.
std::string Kinds(const QoData& data)
{
    std::string kinds;
    kinds += QoDataHelper::IsInt(data) ? "i" : "-";
    kinds += QoDataHelper::IsInt64(data) ? "l" : "-";
    kinds += QoDataHelper::IsFloat(data) ? "f" : "-";
    kinds += QoDataHelper::IsBool(data) ? "b" : "-";
    kinds += QoDataHelper::IsString(data) ? "s" : "-";
    kinds += QoDataHelper::IsArray(data) ? "a" : "-";
    kinds += QoDataHelper::IsMap(data) ? "m" : "-";
    return kinds;
}

TEST(QoDataTest, EachKindAnswersOnlyForItself)
{
    // A null array reference still counts as an array: it is not empty as a value, but its size is
    // 0. The size of a string is 0 too, since only containers have one.
    const KindCase cases[] = {
        { "empty", QoData(), 0, 0, 0.0f, false, "", 0, "-------" },
        { "int", QoData(7), 7, 0, 0.0f, false, "", 0, "i------" },
        { "int64", QoData(7LL), 0, 7, 0.0f, false, "", 0, "-l-----" },
        { "float", QoData(7.5f), 0, 0, 7.5f, false, "", 0, "--f----" },
        { "bool", QoData(true), 0, 0, 0.0f, true, "", 0, "---b---" },
        { "string", QoData("7"), 0, 0, 0.0f, false, "7", 0, "----s--" },
        { "StringT", QoData(StringT("seven")), 0, 0, 0.0f, false, "seven", 0, "----s--" },
        { "array", ArrayOf({ QoData(1), QoData(2) }), 0, 0, 0.0f, false, "", 2, "-----a-" },
        { "map", MapOf({ { "k", QoData(1) } }), 0, 0, 0.0f, false, "", 1, "------m" },
        { "null array reference", QoData(QoData::VEC_REF()), 0, 0, 0.0f, false, "", 0, "-----a-" },
        { "helper int", QoDataHelper::MakeInt(-3), -3, 0, 0.0f, false, "", 0, "i------" },
        { "helper bool", QoDataHelper::MakeBool(false), 0, 0, 0.0f, false, "", 0, "---b---" },
        { "helper string", QoDataHelper::MakeString("s"), 0, 0, 0.0f, false, "s", 0, "----s--" },
        { "helper map", QoDataHelper::MakeMap(), 0, 0, 0.0f, false, "", 0, "------m" },
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(c.value.Empty(), std::string(c.szKinds) == "-------");
        EXPECT_EQ(c.value.asInt(), c.nInt);
        EXPECT_EQ(c.value.asInt64(), c.llInt64);
        EXPECT_EQ(c.value.asFloat(), c.fFloat);
        EXPECT_EQ(c.value.asBool(), c.bBool);
        EXPECT_EQ(c.value.asString(), c.szString);
        EXPECT_EQ(c.value.Size(), c.nSize);
        EXPECT_EQ(Kinds(c.value), c.szKinds);
    }
}

TEST(QoDataTest, AssigningAValueGivesItsKind)
{
    QoData value = 5;
    EXPECT_EQ(Kinds(value), "i------");
    value = 2.5f;
    EXPECT_EQ(Kinds(value), "--f----");
    value = 1LL << 40;
    EXPECT_EQ(value.asInt64(), 1LL << 40);
    value = true;
    EXPECT_EQ(Kinds(value), "---b---");
    // A char pointer converts to bool by a built-in conversion, which C++ prefers to a class
    // conversion, so text needs its own path to avoid becoming true.
    value = "text";
    EXPECT_EQ(value.asString(), "text");
}

// The addresses are compared because a failed lookup must return the one shared Null object and
// not just some empty value. A wrong index, a missing key and a value of the wrong kind all answer
// alike.
TEST(QoDataTest, ReadOnlyLookupsAnswerNullForWhatIsNotThere)
{
    const QoData array = ArrayOf({ QoData(1), QoData(2) });
    const QoData map = MapOf({ { "key", QoData(3) } });
    const QoData number(4);
    EXPECT_EQ(array[1].asInt(), 2);
    EXPECT_EQ(&array[2], &QoData::Null);
    EXPECT_EQ(&array[-1], &QoData::Null);
    EXPECT_EQ(&array["key"], &QoData::Null);
    EXPECT_EQ(&map[0], &QoData::Null);
    EXPECT_EQ(&map["other"], &QoData::Null);
    EXPECT_EQ(&number[0], &QoData::Null);
    EXPECT_EQ(&number.GetByKey("key"), &QoData::Null);
    EXPECT_TRUE(QoData::Null.Empty());
}

TEST(QoDataTest, KeysAreFoundWhateverTheirCase)
{
    QoData map;
    ASSERT_TRUE(map.AddChild("key", QoData(1)));
    const QoData& readOnly = map;
    EXPECT_EQ(readOnly["KEY"].asInt(), 1);
    EXPECT_EQ(readOnly.GetByKey("Key").asInt(), 1);
    // The writable lookup finds the existing entry despite the different case and replaces its
    // value, whereas AddChild would refuse the repeated key.
    map["KeY"] = QoData(2);
    EXPECT_EQ(DataText(map), "{key=2}");
}

TEST(QoDataTest, ARepeatedKeyKeepsTheFirstValue)
{
    LogCapture log;
    QoData map;
    EXPECT_TRUE(map.AddChild("Name", QoData("first")));
    EXPECT_FALSE(map.AddChild("name", QoData("second")));
    EXPECT_TRUE(HasCheckLine(log, "iter == ref->end()", kPath));
    EXPECT_EQ(DataText(map), "{name=\"first\"}");
}

TEST(QoDataTest, WritersTurnAnEmptyValueIntoTheContainerTheyNeed)
{
    QoData array;
    // New slots are empty values until they are assigned, and shrinking drops the slots at the
    // end.
    EXPECT_TRUE(array.Resize(3));
    array[1] = QoData("mid");
    EXPECT_EQ(DataText(array), "[nil,\"mid\",nil]");
    EXPECT_TRUE(array.Resize(1));
    EXPECT_EQ(DataText(array), "[nil]");

    QoData appended;
    EXPECT_TRUE(appended.AddChild(QoData(1)));
    EXPECT_EQ(DataText(appended), "[1]");

    QoData map;
    // The first index turns `map` into a map and inserts an empty child under "a"; the second does
    // the same to that child.
    map["A"]["B"] = QoData(true);
    EXPECT_EQ(DataText(map), "{a={b=true}}");

    QoData keyed;
    EXPECT_TRUE(keyed.AddChild("k", QoData(1)));
    EXPECT_EQ(DataText(keyed), "{k=1}");

    // The value is of the map kind but has no container yet, so AddChild has to create one. The
    // braces matter: with parentheses this line would declare a function.
    QoData fromNull { QoData::MAP_REF() };
    EXPECT_TRUE(fromNull.AddChild("k", QoData(2)));
    EXPECT_EQ(DataText(fromNull), "{k=2}");
}

TEST(QoDataTest, WritersRefuseOtherKinds)
{
    QoData number(9);
    QoData array = ArrayOf({ QoData(1) });
    QoData map = MapOf({ { "k", QoData(1) } });
    {
        LogCapture log;
        // The refused index still yields something that can be assigned to, but the assignment
        // must not reach `number`, as the texts at the end of the test confirm.
        number[0] = QoData(5);
        EXPECT_TRUE(HasAssertLine(log, "m_Data.is< VEC_REF >()", kPath));
    }
    for (QoData* value : { &number, &array }) {
        LogCapture log;
        (*value)["k"] = QoData(5);
        EXPECT_TRUE(HasAssertLine(log, "m_Data.is< MAP_REF >()", kPath));
    }
    {
        LogCapture log;
        // An index equal to the size is refused, so writing through an index does not grow an
        // array; Resize and AddChild do that.
        array[1] = QoData(5);
        array[-1] = QoData(5);
        EXPECT_TRUE(HasAssertLine(log, "nIdx >= 0 && nIdx < (int)ref->size()", kPath));
    }
    {
        LogCapture log;
        EXPECT_FALSE(number.Resize(2));
        EXPECT_FALSE(map.Resize(2));
        EXPECT_TRUE(HasCheckLine(log, "m_Data.is< VEC_REF >()", kPath));
    }
    EXPECT_FALSE(map.AddChild(QoData(2)));
    EXPECT_FALSE(array.AddChild("k", QoData(2)));
    EXPECT_FALSE(number.AddChild(QoData(2)));
    EXPECT_FALSE(number.AddChild("k", QoData(2)));
    EXPECT_EQ(DataText(number), "9");
    EXPECT_EQ(DataText(array), "[1]");
    EXPECT_EQ(DataText(map), "{k=1}");
}

TEST(QoDataTest, CopiesShareContainersButNotScalars)
{
    QoData map = MapOf({ { "k", QoData(1) } });
    QoData copy = map;
    copy["added"] = QoData(2);
    EXPECT_EQ(DataText(map), "{added=2,k=1}");
    // The count is 2 because `map` and `copy` hold the same container, which is why the key added
    // through one shows in the other.
    EXPECT_EQ(map.cast<QoData::MAP_REF>()->use_count(), 2);

    QoData array = ArrayOf({ QoData("s") });
    QoData element = array[0];
    // `element` is a separate value holding a copy of the string, so replacing it leaves the array
    // unchanged.
    element = QoData("changed");
    QoData arrayCopy = array;
    arrayCopy.AddChild(QoData(3));
    EXPECT_EQ(DataText(array), "[\"s\",3]");
}

TEST(QoDataTest, DeserializeOnlyFillsAnEmptyValue)
{
    QoData held(1);
    // The bytes are a valid 5, so the refusal comes from the value already held, which stays as it
    // was.
    EXPECT_FALSE(QoData::Deserialize(held, { 0x02, 0x05 }));
    EXPECT_EQ(DataText(held), "1");
}

TEST(QoDataTest, TheLastReferenceReleasesTheContainer)
{
    // Declared outside the inner block so that it outlives every value under test and can still
    // count the blocks afterwards.
    LeakScope leaks;
    {
        QoData outer;
        {
            QoData map = MapOf({ { "list", ArrayOf({ QoData(1) }) } });
            outer = map;
            QoData list = map["list"];
            // Puts the same array under a second key, so the outer map refers to it twice.
            outer.AddChild("copy", list);
        }
        // Two containers are alive, one map and one array. The second reference to the array adds
        // no block.
        EXPECT_EQ(leaks.LiveFrom("EnvShell/GameNet/QoDataHelper"), 2u);
        EXPECT_EQ(leaks.LiveFrom("include/QoSharedPtr"), 2u);
        QoData read;
        std::vector<char> bytes;
        QoData::Serialize(outer, bytes);
        ASSERT_TRUE(QoData::Deserialize(read, bytes));
        // Sharing is lost in the bytes: the array is written once per key, so reading creates the
        // map and two separate arrays, three in all.
        EXPECT_EQ(leaks.LiveFrom(kPath), 3u);
    }
    EXPECT_EQ(leaks.LiveBlocks(), std::vector<std::string>());
}

} // namespace
