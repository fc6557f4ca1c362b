/*
 * Drives CQoMovement with a hand-set clock and checks where automatic movements go, when they end
 * and with what velocity. A test sets g_dwNow, begins a movement, moves the clock on and calls
 * OnGestureProcess; Recorder overrides the hooks and keeps what they were told, so the checks read
 * its vectors. The step table covers the position after a single step, while the fixture tests
 * cover longer runs, several movements at once, stopping by id and hooks that change the movements
 * during a step. The last tests check the records of MakeSpeedMove and the movement ids.
 */
#include "QoMovement.h"

#include "QoTime.h"

#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Fake time in milliseconds, shared by the tests here; it stands still unless a test or SteppedIds
// changes it.
uint32_t g_dwNow = 0;

uint32_t FakeClock()
{
    return g_dwNow;
}

// Starts a test at 1000 ms and takes the fake clock out again afterwards, so that it does not stay
// installed for tests that follow.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_dwNow = 1000;
        QoSetTimeSource(&FakeClock);
    }
    void TearDown() override { QoSetTimeSource(nullptr); }
};

// Records every hook; keeps movements going while bKeep is set.
class Recorder : public CQoMovement {
public:
    // The answer decides together with the movement's own rule: a movement ends when this returns
    // false or when its limit or rest is reached.
    bool OnGestureMove(uint32_t nId, QoPoint pt) override
    {
        vecMoves.emplace_back(nId, pt);
        return bKeep;
    }
    // Hands out a fixed point that no formula in the step table yields, so an expected position of
    // (7, -3) proves that the hook was asked.
    void GetGesturePos(uint32_t nId, QoPoint& rPt) override
    {
        vecPosAsks.push_back(nId);
        rPt = ptGesture;
    }
    void OnAutoMoveStopped(uint32_t nId, QoVector v) override { vecStops.emplace_back(nId, v); }

    bool bKeep = true;
    QoPoint ptGesture { 7, -3 };
    std::vector<std::pair<uint32_t, QoPoint>> vecMoves;
    std::vector<uint32_t> vecPosAsks;
    std::vector<std::pair<uint32_t, QoVector>> vecStops;
};

// Movements start at (10, 20) rather than the origin, so a position that forgets the start point
// shows up as a wrong result.
AutoMoveData Move(int32_t nType, QoVector vSpeed, float fAcc = 0.0f)
{
    AutoMoveData data;
    data.nType = nType;
    data.ptStart = QoPoint(10, 20);
    data.vSpeed = vSpeed;
    data.fAccSpeed = fAcc;
    return data;
}

// Works on a copy and returns it, so it can wrap Move inside a table row. A limit of 0 means none.
// When ptEnd is left out, the rows expect the end to lie nMaxDist along the speed: 10 - 50 = -40
// for the leftward one.
AutoMoveData Limited(AutoMoveData data, int32_t nMaxDist, uint32_t dwMaxTime, QoPoint ptEnd = QoPoint())
{
    data.nMaxDist = nMaxDist;
    data.dwMaxTime = dwMaxTime;
    data.ptEnd = ptEnd;
    return data;
}

// One movement, one step and its expected outcome. dwStart comes last because it has a default,
// which lets rows leave it out; only the clock wrap row sets it.
struct StepCase {
    const char* szName;
    AutoMoveData data;
    uint32_t dwElapsed; // ms between the start and the one step
    QoPoint ptExpected;
    bool bGoesOn;
    uint32_t dwStart = 1000;
};

const QoVector kRight(1.0f, 0.0f);
const float kDecel = -0.005f;

// Decelerating rows follow v * t - 0.5 * 0.005 * t * t: at 100 ms that is 100 - 25 = 75 px, so x
// is 10 + 75 = 85. The diagonal row splits the same 75 px by its direction into 45 and -60, giving
// (55, -40). The made speed moves cover 0.5 px per ms over 50 px: 98 ms gives 29.4 and 39.2,
// rounded to (29, 39), while at 99 ms the path is 49.5 px and the movement is already expected to
// finish on its end point.
const StepCase kStepCases[] = {
    // Deceleration to rest: T = 200 ms, S = 100 px.
    { "parabola midway", Move(AUTO_MOVE_PARABOLA, kRight, kDecel), 100, { 85, 20 }, true },
    { "parabola at rest time", Move(AUTO_MOVE_PARABOLA, kRight, kDecel), 200, { 110, 20 }, false },
    { "parabola past rest time", Move(AUTO_MOVE_PARABOLA, kRight, kDecel), 250, { 110, 20 }, false },
    { "parabola diagonal up", Move(AUTO_MOVE_PARABOLA, QoVector(0.6f, -0.8f), kDecel), 100, { 55, -40 },
        true },
    { "parabola sign of acceleration ignored", Move(AUTO_MOVE_PARABOLA, kRight, 0.005f), 100, { 85, 20 },
        true },
    { "parabola without acceleration", Move(AUTO_MOVE_PARABOLA, kRight, 0.0f), 100, { 0, 0 }, false },
    { "parabola already at rest", Move(AUTO_MOVE_PARABOLA, QoVector(), kDecel), 100, { 10, 20 }, false },
    // Accelerated speed: 100 + 0.5 * (-0.5) * 100 at t = 100.
    { "acc slowing", Move(AUTO_MOVE_ACC_SPEED, kRight, kDecel), 100, { 85, 20 }, true },
    { "acc reaching zero speed", Move(AUTO_MOVE_ACC_SPEED, kRight, kDecel), 200, { 110, 20 }, true },
    { "acc reversed asks gesture", Move(AUTO_MOVE_ACC_SPEED, kRight, kDecel), 250, { 7, -3 }, false },
    { "acc speeding down", Move(AUTO_MOVE_ACC_SPEED, QoVector(0.0f, 1.0f), 0.01f), 100, { 10, 170 }, true },
    // Constant speed.
    { "speed without limits", Move(AUTO_MOVE_SPEED, kRight), 50, { 10, 20 }, false },
    { "speed within time", Limited(Move(AUTO_MOVE_SPEED, kRight), 0, 100), 100, { 110, 20 }, true },
    { "speed past time", Limited(Move(AUTO_MOVE_SPEED, kRight), 0, 100), 101, { 10, 20 }, false },
    { "speed within distance", Limited(Move(AUTO_MOVE_SPEED, QoVector(-1.0f, 0.0f)), 50, 0), 49, { -39, 20 },
        true },
    { "speed distance along direction", Limited(Move(AUTO_MOVE_SPEED, QoVector(-1.0f, 0.0f)), 50, 0), 60,
        { -40, 20 }, false },
    { "speed distance to end point", Limited(Move(AUTO_MOVE_SPEED, kRight), 50, 0, { 70, 80 }), 60,
        { 70, 80 }, false },
    { "speed distance ignores time", Limited(Move(AUTO_MOVE_SPEED, kRight), 500, 10), 100, { 110, 20 },
        true },
    // Only a limit of 0 is no limit: a negative one is a limit that never
    // stops the movement, whatever the time limit says.
    { "speed no distance limit goes far", Limited(Move(AUTO_MOVE_SPEED, kRight), 0, 100000), 5000,
        { 5010, 20 }, true },
    { "speed negative limit goes on", Limited(Move(AUTO_MOVE_SPEED, kRight), -5, 0), 100, { 110, 20 }, true },
    { "speed negative limit ignores time", Limited(Move(AUTO_MOVE_SPEED, kRight), -5, 10), 100, { 110, 20 },
        true },
    { "speed half away from zero", Limited(Move(AUTO_MOVE_SPEED, QoVector(-0.25f, 0.25f)), 500, 0), 10,
        { 7, 23 }, true },
    // The clock wrapped since the start: 0x110 ms elapsed.
    { "speed across clock wrap", Limited(Move(AUTO_MOVE_SPEED, kRight), 1000, 0), 0x110, { 282, 20 }, true,
        0xFFFFFF00u },
    { "unknown kind", Move(7, kRight), 10, { 0, 0 }, false },
    { "made speed move before the end", AutoMoveData::MakeSpeedMove({ 0, 0 }, { 30, 40 }, 100), 98,
        { 29, 39 }, true },
    { "made speed move at the end", AutoMoveData::MakeSpeedMove({ 0, 0 }, { 30, 40 }, 100), 99, { 30, 40 },
        false },
    { "made speed move past the end", AutoMoveData::MakeSpeedMove({ 0, 0 }, { 30, 40 }, 100), 150, { 30, 40 },
        false },
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.szName;
}

// Sets no time of its own, since a row brings its start time and OneStep applies it.
class StepTable : public ::testing::TestWithParam<StepCase> {
protected:
    void SetUp() override { QoSetTimeSource(&FakeClock); }
    void TearDown() override { QoSetTimeSource(nullptr); }
};

TEST_P(StepTable, OneStep)
{
    const StepCase& c = GetParam();
    Recorder mover;
    // The clock must show the start time before BeginAutoMove, which stamps the movement with it,
    // and move on only afterwards. The sum may wrap: 0xFFFFFF00 + 0x110 becomes 0x10, yet the
    // unsigned difference is still 272 ms, which puts x at 10 + 272 = 282.
    g_dwNow = c.dwStart;
    const uint32_t nId = mover.BeginAutoMove(c.data);
    g_dwNow = c.dwStart + c.dwElapsed;
    mover.OnGestureProcess();
    // An assertion and not an expectation, because the lines below index the first entry. It also
    // shows that a movement ending in this step still reports its final position.
    ASSERT_EQ(mover.vecMoves.size(), 1u);
    EXPECT_EQ(mover.vecMoves[0].first, nId);
    EXPECT_EQ(mover.vecMoves[0].second, c.ptExpected)
        << mover.vecMoves[0].second.x << "," << mover.vecMoves[0].second.y;
    EXPECT_EQ(mover.IsAutoMoving(), c.bGoesOn);
    // The stop hook comes in the same step that ends the movement, and not at all while it goes
    // on.
    EXPECT_EQ(mover.vecStops.size(), c.bGoesOn ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepTable, ::testing::ValuesIn(kStepCases), [](const ::testing::TestParamInfo<StepCase>& info) {
        // The same replacement as in other parameterised suites: rows whose names differ only in
        // spaces or punctuation would collide.
        std::string name = info.param.szName;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

using Movement = ClockTest;

// Three movements end in one step, each for its own reason: the parabola is past its rest time of
// 200 ms, the accelerated one has reversed, and the constant one has neither a time nor a distance
// limit. Stops are reported in the order of beginning, so the indexes below identify them.
TEST_F(Movement, StopVelocityFollowsTheRule)
{
    Recorder mover;
    const uint32_t nParabola = mover.BeginAutoMove(Move(AUTO_MOVE_PARABOLA, kRight, kDecel));
    const uint32_t nAcc = mover.BeginAutoMove(Move(AUTO_MOVE_ACC_SPEED, kRight, kDecel));
    const uint32_t nSpeed = mover.BeginAutoMove(Move(AUTO_MOVE_SPEED, QoVector(0.5f, 0.5f)));
    g_dwNow += 250;
    mover.OnGestureProcess();
    ASSERT_EQ(mover.vecStops.size(), 3u);
    // Deceleration: proportional to the overshoot, 50 ms * 0.005.
    EXPECT_EQ(mover.vecStops[0].first, nParabola);
    EXPECT_FLOAT_EQ(mover.vecStops[0].second.x, 0.25f);
    EXPECT_FLOAT_EQ(mover.vecStops[0].second.y, 0.0f);
    // Acceleration: 1 - 250 * 0.005, the reversed speed; its gesture was asked by id.
    EXPECT_EQ(mover.vecStops[1].first, nAcc);
    EXPECT_FLOAT_EQ(mover.vecStops[1].second.x, -0.25f);
    // The exact list also shows that the other two kinds ended without asking for a gesture
    // position.
    EXPECT_EQ(mover.vecPosAsks, std::vector<uint32_t> { nAcc });
    // Constant speed keeps its start velocity.
    EXPECT_EQ(mover.vecStops[2].first, nSpeed);
    EXPECT_FLOAT_EQ(mover.vecStops[2].second.x, 0.5f);
    EXPECT_FLOAT_EQ(mover.vecStops[2].second.y, 0.5f);
}

// A zero speed has no direction to scale, so the stop velocity must be exactly zero. The
// comparison would also fail on a NaN, which dividing by the zero length would produce.
TEST_F(Movement, ParabolaFromRestStopsWithoutVelocity)
{
    Recorder mover;
    mover.BeginAutoMove(Move(AUTO_MOVE_PARABOLA, QoVector(), kDecel));
    g_dwNow += 10;
    mover.OnGestureProcess();
    ASSERT_EQ(mover.vecStops.size(), 1u);
    EXPECT_EQ(mover.vecStops[0].second.x, 0.0f);
    EXPECT_EQ(mover.vecStops[0].second.y, 0.0f);
}

TEST_F(Movement, MovementRunsStepByStepUntilItEnds)
{
    Recorder mover;
    const uint32_t nId = mover.BeginAutoMove(Move(AUTO_MOVE_PARABOLA, kRight, kDecel));
    // The positions depend on the time since the beginning, with fractions rounded at the end: at
    // 50 ms the path is 50 - 6.25 = 43.75, so x is 53.75 and becomes 54; at 150 ms it is 93.75,
    // which gives 104.
    for (uint32_t t : { 50u, 100u, 150u, 200u, 210u }) {
        g_dwNow = 1000 + t;
        mover.OnGestureProcess();
    }
    // Nothing is stepped once it ended at T = 200.
    const std::vector<std::pair<uint32_t, QoPoint>> expected { { nId, { 54, 20 } }, { nId, { 85, 20 } },
        { nId, { 104, 20 } }, { nId, { 110, 20 } } };
    EXPECT_EQ(mover.vecMoves, expected);
    EXPECT_EQ(mover.vecStops.size(), 1u);
}

// Puts a movement that goes on between two that end at once. A loop that removed an ended entry
// and then advanced would skip its neighbour, and one of the three ids would be absent from
// vecMoves.
TEST_F(Movement, MovementsAfterAnEndedOneStepInTheSameFrame)
{
    Recorder mover;
    const uint32_t nEnds = mover.BeginAutoMove(Move(AUTO_MOVE_SPEED, kRight));
    const uint32_t nSecond = mover.BeginAutoMove(Move(AUTO_MOVE_PARABOLA, kRight, kDecel));
    const uint32_t nThird = mover.BeginAutoMove(Move(7, kRight));
    g_dwNow += 100;
    mover.OnGestureProcess();
    ASSERT_EQ(mover.vecMoves.size(), 3u);
    EXPECT_EQ(mover.vecMoves[0].first, nEnds);
    EXPECT_EQ(mover.vecMoves[1].first, nSecond);
    EXPECT_EQ(mover.vecMoves[2].first, nThird);
    ASSERT_EQ(mover.vecStops.size(), 2u);
    EXPECT_EQ(mover.vecStops[0].first, nEnds);
    EXPECT_EQ(mover.vecStops[1].first, nThird);
    EXPECT_TRUE(mover.IsAutoMoving());
}

TEST_F(Movement, HookFalseEndsAMovementThatWouldGoOn)
{
    Recorder mover;
    mover.bKeep = false;
    const uint32_t nId = mover.BeginAutoMove(Move(AUTO_MOVE_PARABOLA, kRight, kDecel));
    g_dwNow += 100;
    mover.OnGestureProcess();
    EXPECT_FALSE(mover.IsAutoMoving());
    ASSERT_EQ(mover.vecStops.size(), 1u);
    EXPECT_EQ(mover.vecStops[0].first, nId);
    // The hook ended it halfway to rest, so the velocity reported is what was left at that moment:
    // 1 - 100 * 0.005 = 0.5.
    EXPECT_FLOAT_EQ(mover.vecStops[0].second.x, 0.5f);
}

// Uses the base class itself to test its own hooks. Neither movement is near its end after 10 ms,
// the second having covered 5 of its 500 px, so it is the hook's default answer that stops them.
TEST_F(Movement, DefaultHooksEndAtTheFirstStep)
{
    CQoMovement mover;
    mover.OnDragEnd(kRight, CQoMovement::GetDefaultAccSpeed());
    EXPECT_TRUE(mover.IsAutoMoving());
    g_dwNow += 10;
    mover.OnGestureProcess();
    EXPECT_FALSE(mover.IsAutoMoving());
    mover.BeginAutoMove(AutoMoveData::MakeSpeedMove({ 0, 0 }, { 300, 400 }, 1000));
    g_dwNow += 10;
    mover.OnGestureProcess();
    EXPECT_FALSE(mover.IsAutoMoving());
}

TEST_F(Movement, DragEndDeceleratesFromTheGesturePosition)
{
    Recorder mover;
    mover.ptGesture = QoPoint(100, 100);
    const uint32_t nId = mover.OnDragEnd(QoVector(0.0f, -1.0f), CQoMovement::GetDefaultAccSpeed());
    // The drag asks for its start position before a movement exists, hence with id 0, and asks
    // once.
    EXPECT_EQ(mover.vecPosAsks, std::vector<uint32_t> { 0u });
    g_dwNow += 100;
    mover.OnGestureProcess();
    ASSERT_EQ(mover.vecMoves.size(), 1u);
    EXPECT_EQ(mover.vecMoves[0].first, nId);
    // The path after 100 ms is 75 px, as with kDecel, so the upward drag goes from y = 100 to 25.
    // This pins the size of the default acceleration at 0.005.
    EXPECT_EQ(mover.vecMoves[0].second, QoPoint(100, 25));
    EXPECT_TRUE(mover.IsAutoMoving());
}

// Zero speed is answered with 1 although nothing begins and no position is asked. Ids can be 1 as
// well, so IsAutoMoving is what tells whether a movement runs.
TEST_F(Movement, DragEndWithoutVelocityStartsNothing)
{
    Recorder mover;
    EXPECT_EQ(mover.OnDragEnd(QoVector(), CQoMovement::GetDefaultAccSpeed()), 1u);
    EXPECT_FALSE(mover.IsAutoMoving());
    EXPECT_TRUE(mover.vecPosAsks.empty());
}

// Begins the same record twice, with stale values in the fields that beginning must overwrite.
// Were the start time of 5 kept, 2295 ms would have passed at the step, beyond the limit of 1000;
// counted from 2000 it is 300 ms, and x is 10 + 300 = 310.
TEST_F(Movement, BeginCopiesAndStampsTheMovement)
{
    Recorder mover;
    AutoMoveData data = Limited(Move(AUTO_MOVE_SPEED, kRight), 0, 1000);
    data.vCurSpeed = QoVector(9.0f, 9.0f);
    data.dwStartTime = 5;
    g_dwNow = 2000;
    const uint32_t nFirst = mover.BeginAutoMove(data);
    const uint32_t nSecond = mover.BeginAutoMove(data);
    EXPECT_NE(nFirst, 0u);
    EXPECT_NE(nFirst, nSecond);
    // Time counts from the begin, not from the record's own start time.
    g_dwNow = 2300;
    // Making the hook refuse ends the movements inside their time limit, which brings a stop
    // velocity to check: 1 from vSpeed, not the stale 9.
    mover.bKeep = false;
    mover.OnGestureProcess();
    ASSERT_EQ(mover.vecMoves.size(), 2u);
    EXPECT_EQ(mover.vecMoves[0].second, QoPoint(310, 20));
    EXPECT_FLOAT_EQ(mover.vecStops[0].second.x, 1.0f);
}

// Runs one step and returns the ids it moved, in order. Each call advances the shared clock by 1
// ms and clears vecMoves, but leaves vecStops to grow across calls.
std::vector<uint32_t> SteppedIds(Recorder& mover)
{
    mover.vecMoves.clear();
    g_dwNow += 1;
    mover.OnGestureProcess();
    std::vector<uint32_t> ids;
    for (const auto& move : mover.vecMoves)
        ids.push_back(move.first);
    return ids;
}

// Stopping by id removes a movement silently: vecStops stays empty throughout, unlike when a
// movement ends in a step. The limit of 1000 px leaves plenty of way, so a missing id can only
// come from a stop.
TEST_F(Movement, StopById)
{
    Recorder mover;
    const AutoMoveData data = Limited(Move(AUTO_MOVE_SPEED, kRight), 1000, 0);
    const uint32_t a = mover.BeginAutoMove(data);
    const uint32_t b = mover.BeginAutoMove(data);
    const uint32_t c = mover.BeginAutoMove(data);
    mover.StopAutoMove(b);
    // This value is one of the two that the id counter skips, so it matches no movement and the
    // call must change nothing.
    mover.StopAutoMove(0xFFFFFFFEu);
    EXPECT_EQ(SteppedIds(mover), (std::vector<uint32_t> { a, c }));
    EXPECT_TRUE(mover.vecStops.empty());
    // Id 0 only stops a lone movement.
    mover.StopAutoMove(0);
    EXPECT_EQ(SteppedIds(mover), (std::vector<uint32_t> { a, c }));
    mover.StopAutoMove(a);
    // With a gone, c is the only one left, so id 0 now stops it.
    mover.StopAutoMove(0);
    EXPECT_FALSE(mover.IsAutoMoving());
    EXPECT_TRUE(mover.vecStops.empty());
    mover.BeginAutoMove(data);
    mover.Clear();
    EXPECT_FALSE(mover.IsAutoMoving());
}

// Hooks that stop and start movements during a step.
class Meddler : public Recorder {
public:
    // Changes the set of movements while OnGestureProcess is still going through it. The false at
    // the end finishes every movement this hook sees, so one step is enough to reach all the
    // outcomes the test checks.
    bool OnGestureMove(uint32_t nId, QoPoint pt) override
    {
        Recorder::OnGestureMove(nId, pt);
        if (nId == nVictimOf) {
            StopAutoMove(nVictim);
            nStarted = BeginAutoMove(Limited(Move(AUTO_MOVE_SPEED, kRight), 1000, 0));
        }
        if (nId == nSelf)
            StopAutoMove(nSelf);
        return false;
    }
    // Ids skip 0, so a role left at 0 matches no movement and stays inactive until the test
    // assigns it.
    uint32_t nVictimOf = 0;
    uint32_t nVictim = 0;
    uint32_t nSelf = 0;
    uint32_t nStarted = 0;
};

TEST_F(Movement, HooksMayStopAndStartMovements)
{
    Meddler mover;
    const AutoMoveData data = Limited(Move(AUTO_MOVE_SPEED, kRight), 1000, 0);
    mover.nSelf = mover.BeginAutoMove(data);
    mover.nVictimOf = mover.BeginAutoMove(data);
    mover.nVictim = mover.BeginAutoMove(data);
    const uint32_t nLast = mover.BeginAutoMove(data);
    // The victim comes after the movement whose hook stops it, so it is gone before its turn and
    // must not be stepped.
    EXPECT_EQ(SteppedIds(mover), (std::vector<uint32_t> { mover.nSelf, mover.nVictimOf, nLast }));
    // A movement stopped by its own hook gets no stop hook; the one started
    // during the step waits for the next.
    ASSERT_EQ(mover.vecStops.size(), 2u);
    EXPECT_EQ(mover.vecStops[0].first, mover.nVictimOf);
    EXPECT_EQ(mover.vecStops[1].first, nLast);
    const uint32_t nStarted = mover.nStarted;
    // The others ended or were stopped in the first step, so the movement begun by the hook is
    // alone in the second one.
    EXPECT_EQ(SteppedIds(mover), std::vector<uint32_t> { nStarted });
}

// The speed is the offset over the duration, 30 / 100 and 40 / 100, and the distance is the length
// of (30, 40), 50. The time limit stays 0, so the distance alone ends the movement. The id and
// moving flag keep their idle values, as nothing has begun yet.
TEST(AutoMoveData, MakeSpeedMoveOverDuration)
{
    const AutoMoveData data = AutoMoveData::MakeSpeedMove({ 0, 0 }, { 30, 40 }, 100);
    EXPECT_EQ(data.nType, AUTO_MOVE_SPEED);
    EXPECT_EQ(data.ptStart, QoPoint(0, 0));
    EXPECT_EQ(data.ptEnd, QoPoint(30, 40));
    EXPECT_FLOAT_EQ(data.vSpeed.x, 0.3f);
    EXPECT_FLOAT_EQ(data.vSpeed.y, 0.4f);
    EXPECT_EQ(data.nMaxDist, 50);
    EXPECT_EQ(data.fAccSpeed, 0.0f);
    EXPECT_EQ(data.dwMaxTime, 0u);
    EXPECT_EQ(data.nId, 0u);
    EXPECT_FALSE(data.bMoving);
}

TEST(AutoMoveData, MakeSpeedMoveForms)
{
    // No duration counts as one millisecond; the distance rounds to the nearest.
    const AutoMoveData instant = AutoMoveData::MakeSpeedMove({ 5, 5 }, { 1, 8 }, 0);
    // A duration of 0 divides by 1 instead: (1 - 5) / 1 = -4 and (8 - 5) / 1 = 3, with a length of
    // 5.
    EXPECT_FLOAT_EQ(instant.vSpeed.x, -4.0f);
    EXPECT_FLOAT_EQ(instant.vSpeed.y, 3.0f);
    EXPECT_EQ(instant.nMaxDist, 5);
    // A given speed is taken as it is, even when it does not point at the end; only the distance
    // comes from the points, here 1.414 rounded to 1.
    const AutoMoveData given = AutoMoveData::MakeSpeedMove({ 0, 0 }, { 1, 1 }, QoVector(2.0f, -3.0f));
    EXPECT_FLOAT_EQ(given.vSpeed.x, 2.0f);
    EXPECT_FLOAT_EQ(given.vSpeed.y, -3.0f);
    EXPECT_EQ(given.nMaxDist, 1);
    EXPECT_EQ(AutoMoveData::MakeSpeedMove({ 0, 0 }, { 2, 2 }, 1).nMaxDist, 3); // 2.828
    EXPECT_EQ(AutoMoveData::MakeSpeedMove({ 0, 0 }, { 3, 3 }, 1).nMaxDist, 4); // 4.243
}

// The largest id given out is 4294967293; after it the count restarts at 1. The last check starts
// from the highest 32-bit value, where adding one would give the forbidden 0.
TEST(MovementId, WrapsSkippingZeroAndTheTwoLargest)
{
    QoSetLastMovementId(4294967292u);
    EXPECT_EQ(GetMovementId(), 4294967293u);
    EXPECT_EQ(GetMovementId(), 1u);
    EXPECT_EQ(GetMovementId(), 2u);
    QoSetLastMovementId(4294967293u);
    CQoMovement mover;
    // BeginAutoMove draws on the same counter as GetMovementId, and it is shared between objects,
    // so tests should compare returned ids and not expect fixed ones without setting it first.
    EXPECT_EQ(mover.BeginAutoMove(AutoMoveData()), 1u);
    QoSetLastMovementId(0xFFFFFFFFu);
    EXPECT_EQ(GetMovementId(), 1u);
}

} // namespace
