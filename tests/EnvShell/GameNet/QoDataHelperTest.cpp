// QoDataHelper: the saturating number makers and the map iterator.
#include "GameNet/QoDataHelper.h"

#include "LogCapture.h"
#include "LogLines.h"
#include "QoDataText.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// 9223372036854774784 is the largest double below 2^63 and must come through exactly, while 2^63
// itself no longer fits and becomes LLONG_MAX. The lower bound -2^63 does fit. Converting a double
// outside the range directly is undefined in C++, so the limits have to be settled before the
// cast, and NaN gives 0.
TEST(QoDataHelperTest, MakeInt64TruncatesAndSaturates)
{
    const struct {
        double dIn;
        long long llOut;
    } cases[] = {
        { 2.9, 2 },
        { -2.9, -2 },
        { 1e15, 1000000000000000LL },
        { 9223372036854774784.0, 9223372036854774784LL },
        { 9223372036854775808.0, LLONG_MAX },
        { 1e300, LLONG_MAX },
        { kInf, LLONG_MAX },
        { -9223372036854775808.0, LLONG_MIN },
        { -1e300, LLONG_MIN },
        { -kInf, LLONG_MIN },
        { kNaN, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dIn);
        const QoData value = QoDataHelper::MakeInt64(c.dIn);
        EXPECT_TRUE(QoDataHelper::IsInt64(value));
        EXPECT_EQ(value.asInt64(), c.llOut);
    }
}

// Infinities and doubles too large for a float end at plus or minus FLT_MAX, so the result is
// always finite here. NaN becomes 0.
TEST(QoDataHelperTest, MakeFloatNarrowsAndSaturates)
{
    const struct {
        double dIn;
        float fOut;
    } cases[] = {
        { 0.1, 0.1f },
        { -2.5, -2.5f },
        { static_cast<double>(FLT_MAX), FLT_MAX },
        { 1e300, FLT_MAX },
        { kInf, FLT_MAX },
        { -1e300, -FLT_MAX },
        { -kInf, -FLT_MAX },
        { kNaN, 0.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dIn);
        const QoData value = QoDataHelper::MakeFloat(c.dIn);
        EXPECT_TRUE(QoDataHelper::IsFloat(value));
        EXPECT_EQ(value.asFloat(), c.fOut);
    }
}

// Takes the iterator by reference, so its position carries over and a second call collects only
// what lies beyond the first.
std::string Walk(QoDataHelper::CMapIterator& iter)
{
    std::string seen;
    while (iter.Next())
        seen += iter.Key() + "=" + DataText(iter.Value()) + ";";
    return seen;
}

TEST(QoDataHelperTest, TheIteratorWalksEntriesInKeyOrder)
{
    QoData map = MapOf({ { "b", QoData(2) }, { "C", QoData(3) }, { "a", QoData(1) } });
    QoDataHelper::CMapIterator iter(map);
    // Before the first Next the iterator stands on no entry, and key and value are both empty.
    EXPECT_EQ(iter.Key(), "");
    EXPECT_TRUE(iter.Value().Empty());
    EXPECT_EQ(Walk(iter), "a=1;b=2;c=3;");
    // At the end it stays on the last entry; an entry added after it is met.
    EXPECT_FALSE(iter.Next());
    EXPECT_EQ(iter.Key(), "c");
    // The iterator shares the map's container, so it sees the new entry. "d" sorts after "c",
    // where the iterator stands, and so lies ahead of it.
    map.AddChild("d", QoData(4));
    EXPECT_EQ(Walk(iter), "d=4;");
}

TEST(QoDataHelperTest, TheIteratorKeepsItsMapAlive)
{
    std::vector<QoDataHelper::CMapIterator> iters;
    {
        // This map goes out of scope before the walk, which leaves the iterator's own reference as
        // the one holding the container.
        const QoData map = MapOf({ { "k", QoData("v") } });
        iters.emplace_back(map);
    }
    EXPECT_EQ(Walk(iters.front()), "k=\"v\";");
}

TEST(QoDataHelperTest, TheIteratorOverNoEntriesNeverMoves)
{
    QoDataHelper::CMapIterator empty(QoDataHelper::MakeMap());
    EXPECT_FALSE(empty.Next());
    EXPECT_EQ(empty.Key(), "");

    // None of these values holds a map. The constructor logs an assertion, and the iterator then
    // acts as if over an empty map, so a loop on Next simply does not run.
    for (const QoData& value : { QoData(), QoData(1), ArrayOf({ QoData(1) }) }) {
        SCOPED_TRACE(DataText(value));
        LogCapture log;
        QoDataHelper::CMapIterator iter(value);
        EXPECT_TRUE(HasAssertLine(log, "pResult", "EnvShell/GameNet/QoDataHelper"));
        EXPECT_FALSE(iter.Next());
        EXPECT_TRUE(iter.Value().Empty());
    }
}

} // namespace
