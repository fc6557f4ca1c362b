#include "engine/Scheduler.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(Scheduler, UpdateCallsEveryCallbackWithDeltaAndCountsTicks)
{
    engine::Scheduler scheduler;
    std::vector<float> first, second;
    const int a = scheduler.schedule([&](float dt) { first.push_back(dt); });
    const int b = scheduler.schedule([&](float dt) { second.push_back(dt); });
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);

    scheduler.update(0.5f);
    scheduler.update(0.25f);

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
        state->grown = true;
        state->seen->push_back("grew");
    });

    scheduler.update(1);
    scheduler.update(1);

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
        EXPECT_EQ(later, c.action == 2 ? 2 : 0);
        EXPECT_EQ(added, c.action == 2 ? 1 : 0);
    }
}

TEST(Scheduler, AnEmptyCallbackIsNotScheduled)
{
    engine::Scheduler scheduler;
    EXPECT_EQ(scheduler.schedule(engine::Scheduler::Callback()), 0);
    EXPECT_EQ(scheduler.getScheduledCount(), 0u);
    scheduler.update(1);
    EXPECT_EQ(scheduler.getTickCount(), 1u);
}
