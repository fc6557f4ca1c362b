// The number rule every script binding converts by: truncation toward zero,
// exact inside the target's range, saturation outside it, 0 for NaN; the same
// answers on the 32-bit and the 64-bit build.
#include "QoLuaNumber.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// 2^40 fits no 32-bit type but is exact as a double and in 64 bits, so the same input saturates
// for int and converts exactly for unsigned long long.
const double k2p40 = 1099511627776.0;

template <typename T> struct Case {
    double value;
    T expected;
};

// The nested braces give the compiler nothing to deduce T from, so each call has to name its
// target type.
template <typename T> void ExpectCases(std::initializer_list<Case<T>> cases)
{
    for (const Case<T>& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.expected, QoLuaNumber<T>(c.value));
    }
}

TEST(QoLuaNumber, UnsignedIntSaturatesAtBothEnds)
{
    // 4294967295.9 still truncates to the maximum, while 4294967296.0 is the first value past it.
    // 2147483648.5 lies above the int range, so a conversion that went through int would fail
    // here.
    ExpectCases<unsigned int>({ { -1, 0u }, { k2p40, 4294967295u }, { kNaN, 0u }, { 0.5, 0u }, { -0.5, 0u },
        { -0.0, 0u }, { 1.9, 1u }, { 4294967295.0, 4294967295u }, { 4294967295.9, 4294967295u },
        { 4294967296.0, 4294967295u }, { 2147483648.5, 2147483648u }, { kInf, 4294967295u }, { -kInf, 0u } });
}

TEST(QoLuaNumber, IntTruncatesTowardZeroAndSaturates)
{
    // The minimum is written as -2147483647 - 1 because 2147483648 is no int literal.
    // -2147483648.9 truncates to exactly that minimum, and -2147483649.0 has to saturate to it.
    ExpectCases<int>({ { -1, -1 }, { k2p40, 2147483647 }, { -k2p40, -2147483647 - 1 }, { kNaN, 0 },
        { 0.5, 0 }, { -0.5, 0 }, { 2.9, 2 }, { -2.9, -2 }, { 2147483647.0, 2147483647 },
        { 2147483647.5, 2147483647 }, { 2147483648.0, 2147483647 }, { -2147483648.0, -2147483647 - 1 },
        { -2147483648.9, -2147483647 - 1 }, { -2147483649.0, -2147483647 - 1 }, { kInf, 2147483647 },
        { -kInf, -2147483647 - 1 } });
}

TEST(QoLuaNumber, UnsignedCharSaturatesInsteadOfWrapping)
{
    // Wrapping modulo 256 would turn 300 into 44 and -1 into 255.
    ExpectCases<unsigned char>({ { 300, 255 }, { 255.9, 255 }, { 256, 255 }, { -1, 0 }, { k2p40, 255 },
        { kNaN, 0 }, { 0.5, 0 }, { -0.5, 0 }, { 65.7, 65 } });
}

TEST(QoLuaNumber, OtherWidthsFollowTheSameRule)
{
    ExpectCases<short>({ { 40000, 32767 }, { -40000, -32768 }, { -7.5, -7 }, { kNaN, 0 } });
    ExpectCases<unsigned short>({ { 70000, 65535 }, { -3, 0 }, { kNaN, 0 } });
    ExpectCases<signed char>({ { 200, 127 }, { -200, -128 }, { -1.5, -1 } });
    // 2^63 - 1 has no double: the first double beyond it saturates, the last
    // one below it is exact.
    ExpectCases<long long>({ { 9223372036854775808.0, std::numeric_limits<long long>::max() },
        { 9223372036854774784.0, 9223372036854774784LL },
        { -9223372036854775808.0, std::numeric_limits<long long>::min() },
        { -1e30, std::numeric_limits<long long>::min() }, { kNaN, 0 }, { -2.5, -2 } });
    // The maximum, 2^64 - 1, rounds up to 2^64 as a double, so a range check against the converted
    // maximum must count equality as outside.
    ExpectCases<unsigned long long>(
        { { 18446744073709551616.0, std::numeric_limits<unsigned long long>::max() }, { -1, 0u },
            { k2p40, 1099511627776ULL } });
    // long is 32 bits on the ARM build and 64 here: its own limits hold on both.
    ExpectCases<unsigned long>(
        { { -1, 0ul }, { 1e30, std::numeric_limits<unsigned long>::max() }, { 4294967295.5, 4294967295ul } });
    ExpectCases<long>({ { 1e30, std::numeric_limits<long>::max() },
        { -1e30, std::numeric_limits<long>::min() }, { -2147483648.0, -2147483647L - 1 } });
}

TEST(QoLuaNumber, ConstTargetsConvertAsTheirType)
{
    EXPECT_EQ(0u, QoLuaNumber<const unsigned>(-1));
    EXPECT_EQ(4294967295u, QoLuaNumber<const unsigned>(k2p40));
}

TEST(QoLuaNumber, BoolIsTheTruncatedNumberNotZero)
{
    // Truncation comes before the test against zero: 0.5 becomes 0 and so false, whereas a plain
    // C++ conversion to bool makes both 0.5 and NaN true.
    ExpectCases<bool>({ { 0, false }, { 0.5, false }, { -0.5, false }, { 1, true }, { -1, true }, { 2, true },
        { kNaN, false }, { kInf, true }, { k2p40, true } });
}

enum SmallKind { SMALL_A = 0, SMALL_B = 1 };
// The negative enumerator forces a signed underlying type, which lets -1 survive instead of
// saturating to 0.
enum SignedKind { SIGNED_LOW = -1, SIGNED_HIGH = 1 };
enum class ByteKind : unsigned char { Low = 0, High = 200 };

TEST(QoLuaNumber, EnumsConvertAsTheirUnderlyingType)
{
    EXPECT_EQ(SMALL_B, QoLuaNumber<SmallKind>(1.7));
    EXPECT_EQ(SIGNED_LOW, QoLuaNumber<SignedKind>(-1));
    EXPECT_EQ(ByteKind::High, QoLuaNumber<ByteKind>(200.5));
    // 300 saturates at the limit of unsigned char, not at the largest enumerator, so the result is
    // a ByteKind that has no name.
    EXPECT_EQ(255, static_cast<int>(QoLuaNumber<ByteKind>(300)));
    EXPECT_EQ(ByteKind::Low, QoLuaNumber<ByteKind>(kNaN));
}

TEST(QoLuaNumber, FloatingTargetsPassThroughAndOverflowToInfinity)
{
    EXPECT_EQ(1.5f, QoLuaNumber<float>(1.5));
    EXPECT_EQ(-0.25f, QoLuaNumber<float>(-0.25));
    EXPECT_EQ(std::numeric_limits<float>::max(), QoLuaNumber<float>(std::numeric_limits<float>::max()));
    // Unlike the integer targets, a float does not stop at its largest finite value.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), QoLuaNumber<float>(1e300));
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), QoLuaNumber<float>(-1e300));
    EXPECT_EQ(std::numeric_limits<float>::infinity(), QoLuaNumber<float>(kInf));
    EXPECT_TRUE(std::isnan(QoLuaNumber<float>(kNaN)));
    EXPECT_EQ(1e300, QoLuaNumber<double>(1e300));
    // This sum needs 42 significant bits, so a detour through float, which holds 24, would lose
    // the half.
    EXPECT_EQ(k2p40 + 0.5, QoLuaNumber<double>(k2p40 + 0.5));
    EXPECT_TRUE(std::isnan(QoLuaNumber<double>(kNaN)));
}

} // namespace
