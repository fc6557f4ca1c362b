/*
 * Feeds timed press, move and release samples to CCalcuSpeed and checks the speed it leaves in the
 * last event. Each table row becomes one test: a fresh calculator gets the samples in order, and
 * CalcuInitSpeed writes its answer into the event it is handed, so only the final event is
 * compared. Expected speeds are pixels per millisecond, signed by direction.
 */
#include "CalcuSpeed.h"

#include "QoOpteEvtArgs.h"

#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Sample {
    int32_t nType;
    int32_t nX;
    int32_t nY;
    uint32_t dwTime;
};

struct SpeedCase {
    const char* szName;
    std::vector<Sample> vecSamples; // the last one's speeds are checked
    float fSpeedX;
    float fSpeedY;
};

constexpr int32_t P = QoOpteEvtArgs::OPTE_PRESS;
constexpr int32_t M = QoOpteEvtArgs::OPTE_MOVE;
constexpr int32_t R = QoOpteEvtArgs::OPTE_RELEASE;

// An expected speed is the distance from the oldest counted sample to the release over the time
// between them: the upward drag gives (10 - 50) / (1020 - 1000) = -2.
const SpeedCase kCases[] = {
    { "steady drag",
        { { P, 0, 0, 1000 }, { M, 10, 0, 1010 }, { M, 20, 0, 1020 }, { M, 30, 0, 1030 }, { R, 40, 0, 1040 } },
        1.0f, 0.0f },
    // Only the last two moves and the release count: 80 px in 20 ms, not 90 in 30.
    { "window of three",
        { { P, 0, 0, 1000 }, { M, 10, 0, 1010 }, { M, 20, 0, 1020 }, { M, 30, 0, 1030 }, { M, 100, 0, 1035 },
            { R, 100, 0, 1040 } },
        4.0f, 0.0f },
    { "upward drag is negative", { { P, 0, 50, 1000 }, { M, 0, 30, 1010 }, { R, 0, 10, 1020 } }, 0.0f,
        -2.0f },
    { "leftward drag is negative", { { M, 30, 0, 1000 }, { R, 0, 0, 1015 } }, -2.0f, 0.0f },
    { "release right after press", { { P, 5, 5, 1000 }, { R, 50, 50, 1010 } }, 0.0f, 0.0f },
    { "equal times", { { M, 10, 0, 1000 }, { R, 20, 0, 1000 } }, 0.0f, 0.0f },
    { "same place", { { M, 10, 10, 1000 }, { R, 10, 10, 1050 } }, 0.0f, 0.0f },
    { "press forgets earlier moves", { { M, 0, 0, 1000 }, { P, 50, 0, 1010 }, { R, 60, 0, 1020 } }, 0.0f,
        0.0f },
    { "release forgets its samples", { { M, 0, 0, 1000 }, { R, 10, 0, 1010 }, { R, 90, 0, 1020 } }, 0.0f,
        0.0f },
    { "other types are ignored", { { M, 0, 0, 1000 }, { 0, 99, 99, 1005 }, { R, 10, 0, 1010 } }, 1.0f, 0.0f },
    // The clock wrapped between the samples: 20 ms elapsed.
    { "clock wrap", { { M, 0, 0, 0xFFFFFFF6u }, { R, 20, 40, 10 } }, 1.0f, 2.0f },
};

// GoogleTest finds this through the namespace of SpeedCase and shows the row's name instead of its
// raw bytes.
void PrintTo(const SpeedCase& c, std::ostream* os)
{
    *os << c.szName;
}

class CalcuSpeedTable : public ::testing::TestWithParam<SpeedCase> { };

TEST_P(CalcuSpeedTable, ReleaseSpeed)
{
    CCalcuSpeed calc;
    QoOpteEvtArgs last;
    for (const Sample& s : GetParam().vecSamples) {
        // A new event for each sample keeps a speed written for an earlier one out of the final
        // checks.
        last = QoOpteEvtArgs(s.nType);
        last.m_nX = s.nX;
        last.m_nY = s.nY;
        calc.CalcuInitSpeed(last, s.dwTime);
    }
    EXPECT_FLOAT_EQ(last.m_fSpeedX, GetParam().fSpeedX);
    EXPECT_FLOAT_EQ(last.m_fSpeedY, GetParam().fSpeedY);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalcuSpeedTable, ::testing::ValuesIn(kCases), [](const ::testing::TestParamInfo<SpeedCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, and the names must stay
        // unique after the replacement.
        std::string name = info.param.szName;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
