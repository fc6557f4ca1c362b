/*
 * Checks engine::Scheduler: the delta passed to callbacks, ids, pausing by target, and what
 * happens when the schedule changes while a callback runs. Callbacks count their runs in variables
 * of the test, captured by reference, and update() is called by hand, so each tick is under the
 * test's control. OnDestroy shows when the scheduler lets go of a callback: once the test drops
 * its own pointer, the callback holds the last one. The cases that re-enter the scheduler guard
 * the lifetime of the running callback and the entries around it.
 */
#include "engine/Scheduler.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs `action` when destroyed: stands for what a callback owns (the script
// engine's callbacks free a Lua handler that way).
class OnDestroy {
public:
    explicit OnDestroy(std::function<void()> action)
        : m_action(std::move(action))
    {
    }
    ~OnDestroy()
    {
        if (m_action)
            m_action();
    }
    // A copy would run the action a second time. The tests therefore hold it in a shared_ptr,
    // which a copyable callback can capture.
    OnDestroy(const OnDestroy&) = delete;
    OnDestroy& operator=(const OnDestroy&) = delete;

private:
    std::function<void()> m_action;
};

} // namespace

TEST(Scheduler, UpdateCallsEveryCallbackWithDeltaAndCountsTicks)
{
    engine::Scheduler scheduler;
    std::vector<float> first, second;
    const int a = scheduler.schedule([&](float dt) { first.push_back(dt); });
    const int b = scheduler.schedule([&](float dt) { second.push_back(dt); });
    // 0 is kept for a refused callback, so a real id must differ from it.
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);

    scheduler.update(0.5f);
    scheduler.update(0.25f);

    // 0.5 and 0.25 are exact in binary, so comparing the floats for equality works.
    EXPECT_EQ(first, (std::vector<float> { 0.5f, 0.25f }));
    EXPECT_EQ(second, (std::vector<float> { 0.5f, 0.25f }));
    EXPECT_EQ(scheduler.getTickCount(), 2u);
    EXPECT_EQ(scheduler.getScheduledCount(), 2u);
}

TEST(Scheduler, UnscheduledCallbacksStopRunning)
{
    engine::Scheduler scheduler;
    int a = 0, b = 0, c = 0;
    const int idA = scheduler.schedule([&](float) { ++a; });
    scheduler.schedule([&](float) { ++b; });
    scheduler.schedule([&](float) { ++c; });

    scheduler.update(1);
    scheduler.unschedule(idA);
    // An id that matches no callback must change nothing: `b` and `c` still run in the next tick.
    scheduler.unschedule(12345);
    scheduler.update(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 2);

    scheduler.unscheduleAll();
    scheduler.update(1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(scheduler.getScheduledCount(), 0u);
    // Ticks are counted even with nothing scheduled.
    EXPECT_EQ(scheduler.getTickCount(), 3u);
}

TEST(Scheduler, ARunningCallbackSurvivesChangesToTheSchedule)
{
    engine::Scheduler scheduler;
    std::vector<std::string> seen;

    // Unschedules itself, then uses its captured text (held on the heap).
    int self = 0;
    const std::string label(64, 'x');
    // `label` is captured by value and so lives in the callback. If unschedule() destroyed the
    // running callback at once, the push_back after it would read freed text. `self` is captured
    // by reference because its value arrives only after the lambda is made.
    self = scheduler.schedule([&, label](float) {
        scheduler.unschedule(self);
        seen.push_back(label);
    });

    // Small enough to be held inside the callback object itself; scheduling
    // moves the entries while it runs.
    struct Grower {
        engine::Scheduler* scheduler;
        std::vector<std::string>* seen;
        bool grown;
    } grower { &scheduler, &seen, false };
    Grower* state = &grower;
    scheduler.schedule([state](float) {
        for (int i = 0; !state->grown && i < 64; ++i)
            state->scheduler->schedule([](float) {});
        // `state` is itself read from the running callback object. If growing the schedule had
        // moved that object, this line would read it from its old place.
        state->grown = true;
        state->seen->push_back("grew");
    });

    scheduler.update(1);
    scheduler.update(1);

    // The first callback runs once and the second in both ticks. What stays scheduled is the
    // second callback and the 64 it added.
    EXPECT_EQ(seen, (std::vector<std::string> { label, "grew", "grew" }));
    EXPECT_EQ(scheduler.getScheduledCount(), 65u);
}

TEST(Scheduler, ChangesMadeDuringATickApplyAsTheTickGoesOn)
{
    struct Case {
        const char* name;
        int action; // 0: unschedule the later callback, 1: unscheduleAll, 2: schedule a new one
        int laterRunsInFirstTick;
        int addedRunsInFirstTick;
    };
    const Case cases[] = {
        { "unschedule later", 0, 0, 0 },
        { "unschedule all", 1, 0, 0 },
        { "schedule new", 2, 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Scheduler scheduler;
        int later = 0, added = 0, laterId = 0;
        bool firstTick = true;
        // Acts in the first tick only, so the second tick shows the lasting effect. It is
        // scheduled before `later`, and its changes come while that callback is still waiting for
        // its turn.
        scheduler.schedule([&](float) {
            if (!firstTick)
                return;
            firstTick = false;
            if (c.action == 0)
                scheduler.unschedule(laterId);
            else if (c.action == 1)
                scheduler.unscheduleAll();
            else
                scheduler.schedule([&](float) { ++added; });
        });
        laterId = scheduler.schedule([&](float) { ++later; });

        scheduler.update(1);
        EXPECT_EQ(later, c.laterRunsInFirstTick);
        EXPECT_EQ(added, c.addedRunsInFirstTick);

        scheduler.update(1);
        // After "schedule new", `later` has run in both ticks and the added callback only in the
        // second: it must wait for the tick after the one that made it. In the other two cases
        // `later` never runs.
        EXPECT_EQ(later, c.action == 2 ? 2 : 0);
        EXPECT_EQ(added, c.action == 2 ? 1 : 0);
    }
}

TEST(Scheduler, AnEmptyCallbackIsNotScheduled)
{
    engine::Scheduler scheduler;
    // An empty std::function would throw when called, so it is refused with id 0. The tick is
    // still counted.
    EXPECT_EQ(scheduler.schedule(engine::Scheduler::Callback()), 0);
    EXPECT_EQ(scheduler.getScheduledCount(), 0u);
    scheduler.update(1);
    EXPECT_EQ(scheduler.getTickCount(), 1u);
}

TEST(Scheduler, APausedTargetSkipsTicksUntilResumed)
{
    engine::Scheduler scheduler;
    int hero = 0, enemy = 0, loose = 0;
    // Only the addresses matter: two variables make two targets, though their values are equal.
    const int heroTarget = 0, enemyTarget = 0;
    scheduler.schedule([&](float) { ++hero; }, &heroTarget);
    scheduler.schedule([&](float) { ++enemy; }, &enemyTarget);
    scheduler.schedule([&](float) { ++loose; });

    scheduler.pauseTarget(&heroTarget);
    scheduler.pauseTarget(&heroTarget);
    // Null is no target: the untargeted callback keeps running.
    scheduler.pauseTarget(nullptr);
    EXPECT_TRUE(scheduler.isTargetPaused(&heroTarget));
    EXPECT_FALSE(scheduler.isTargetPaused(&enemyTarget));
    EXPECT_FALSE(scheduler.isTargetPaused(nullptr));
    scheduler.update(1);
    scheduler.update(1);
    EXPECT_EQ(hero, 0);
    EXPECT_EQ(enemy, 2);
    EXPECT_EQ(loose, 2);
    // Paused callbacks are still scheduled.
    EXPECT_EQ(scheduler.getScheduledCount(&heroTarget), 1u);
    EXPECT_EQ(scheduler.getScheduledCount(), 3u);

    // Paused twice, resumed once: a pause is a state, not a count.
    scheduler.resumeTarget(&heroTarget);
    EXPECT_FALSE(scheduler.isTargetPaused(&heroTarget));
    scheduler.update(1);
    EXPECT_EQ(hero, 1);
    EXPECT_EQ(enemy, 3);
}

TEST(Scheduler, ACallbackScheduledForAPausedTargetStartsPaused)
{
    engine::Scheduler scheduler;
    const int target = 0;
    int runs = 0;
    // Pausing before anything is scheduled shows that the pause belongs to the target and not to
    // the callbacks it has at that moment.
    scheduler.pauseTarget(&target);
    scheduler.schedule([&](float) { ++runs; }, &target);
    scheduler.update(1);
    EXPECT_EQ(runs, 0);

    scheduler.resumeTarget(&target);
    scheduler.update(1);
    EXPECT_EQ(runs, 1);
}

TEST(Scheduler, UnschedulingATargetTakesOnlyItsCallbacksAndForgetsItsPause)
{
    engine::Scheduler scheduler;
    const int gone = 0, kept = 0;
    int goneRuns = 0, keptRuns = 0, looseRuns = 0;
    scheduler.schedule([&](float) { ++goneRuns; }, &gone);
    scheduler.schedule([&](float) { ++goneRuns; }, &gone);
    scheduler.schedule([&](float) { ++keptRuns; }, &kept);
    scheduler.schedule([&](float) { ++looseRuns; });
    EXPECT_EQ(scheduler.getScheduledCount(&gone), 2u);
    // Null does not stand for the callbacks without a target: it counts none here, and
    // unscheduling for null below leaves the loose one running.
    EXPECT_EQ(scheduler.getScheduledCount(nullptr), 0u);
    scheduler.pauseTarget(&gone);

    scheduler.unscheduleAllForTarget(&gone);
    scheduler.unscheduleAllForTarget(nullptr);
    scheduler.update(1);

    EXPECT_EQ(goneRuns, 0);
    EXPECT_EQ(keptRuns, 1);
    EXPECT_EQ(looseRuns, 1);
    EXPECT_EQ(scheduler.getScheduledCount(&gone), 0u);
    EXPECT_EQ(scheduler.getScheduledCount(), 2u);
    // Another object made at the same address starts unpaused.
    EXPECT_FALSE(scheduler.isTargetPaused(&gone));
    scheduler.schedule([&](float) { ++goneRuns; }, &gone);
    scheduler.update(1);
    EXPECT_EQ(goneRuns, 1);

    // unscheduleAll() must also drop the pauses, even for a target that was never resumed.
    scheduler.pauseTarget(&kept);
    scheduler.unscheduleAll();
    EXPECT_FALSE(scheduler.isTargetPaused(&kept));
}

TEST(Scheduler, AnUnscheduledCallbackIsDestroyedOnceNoTickRunsIt)
{
    engine::Scheduler scheduler;
    bool selfDestroyed = false, otherDestroyed = false, aliveAfterUnschedule = false;
    int selfId = 0, otherId = 0;
    auto selfOwned = std::make_shared<OnDestroy>([&] { selfDestroyed = true; });
    auto otherOwned = std::make_shared<OnDestroy>([&] { otherDestroyed = true; });
    // Unscheduling itself must not free the callback while its body still runs. The flag is read
    // after both calls, inside the callback, and must still be false; both objects must be gone by
    // the time update() returns.
    selfId = scheduler.schedule([&, selfOwned](float) {
        scheduler.unschedule(selfId);
        scheduler.unschedule(otherId);
        aliveAfterUnschedule = !selfDestroyed;
    });
    otherId = scheduler.schedule([otherOwned](float) {});
    // From here the scheduler's callbacks hold the only references, so the flags follow the
    // callbacks' lifetime.
    selfOwned.reset();
    otherOwned.reset();

    scheduler.update(1);
    EXPECT_TRUE(aliveAfterUnschedule);
    EXPECT_TRUE(selfDestroyed);
    EXPECT_TRUE(otherDestroyed);

    // Outside a tick it goes at once.
    bool destroyed = false;
    auto owned = std::make_shared<OnDestroy>([&] { destroyed = true; });
    const int id = scheduler.schedule([owned](float) {});
    owned.reset();
    EXPECT_FALSE(destroyed);
    scheduler.unschedule(id);
    EXPECT_TRUE(destroyed);
}

TEST(Scheduler, ACallbacksDestructionMayChangeTheSchedule)
{
    engine::Scheduler scheduler;
    int later = 0, laterId = 0;
    laterId = scheduler.schedule([&](float) { ++later; });
    // This action runs inside unschedule(id), when the callback's last reference goes, so it
    // re-enters the scheduler: it removes one entry and adds 32 while the outer call is still at
    // work.
    auto owned = std::make_shared<OnDestroy>([&] {
        scheduler.unschedule(laterId);
        for (int i = 0; i < 32; ++i)
            scheduler.schedule([&](float) { ++later; });
    });
    const int id = scheduler.schedule([owned](float) {});
    owned.reset();

    scheduler.unschedule(id);

    EXPECT_EQ(scheduler.getScheduledCount(), 32u);
    scheduler.update(1);
    // The first callback was removed before any tick, so the 32 runs come from the added ones,
    // once each.
    EXPECT_EQ(later, 32);
}

TEST(Scheduler, ACallbackThatThrowsLeavesTheScheduleWorking)
{
    engine::Scheduler scheduler;
    bool destroyed = false;
    auto owned = std::make_shared<OnDestroy>([&] { destroyed = true; });
    const int id = scheduler.schedule([owned](float) { throw std::runtime_error("frame failed"); });
    owned.reset();
    EXPECT_THROW(scheduler.update(1), std::runtime_error);

    // The exception must not leave the scheduler believing that a tick is still running; it would
    // then put off the destruction, and `destroyed` would still be false here.
    scheduler.unschedule(id);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(scheduler.getScheduledCount(), 0u);
}
