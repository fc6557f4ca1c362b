/*
 * Tests the life of an IQoThread: creation, suspension, resuming, nudging with Work, and
 * destruction. A ThreadRecorder is passed as listener and counts the passes made on the worker,
 * while the test thread steers the thread and waits on those counts. That something does happen is
 * checked with WaitUntil, that nothing happens with NoPassBeyond over a short window. The recorder
 * must outlive the thread, so each test destroys the thread before the recorder leaves scope.
 */
#include "IQoThread.h"
#include "LogCapture.h"
#include "SourceLine.h"
#include "ThreadRecorder.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Long enough for a wrong implementation to show itself, short enough to keep
// the run quick; it only ever has to expire.
constexpr auto kQuietWindow = 60ms;

std::string ThreadCheckLine(const char* condition, const char* needle)
{
    return std::string("*IF_NOT(") + condition + ")* in QoBase/src/QoThread, "
        + std::to_string(RuntimeSourceLine("QoBase/src/QoThread.cpp", needle));
}

} // namespace

TEST(Thread, NullArgumentsAreRefused)
{
    LogCapture log;
    EXPECT_EQ(IQoThread::CreateThread(nullptr, false, 5), nullptr);
    IQoThread::DestroyThread(nullptr);
    // The order matters: the refused creation logs first, then the refused destruction.
    EXPECT_EQ(log.Lines(),
        (std::vector<std::string> { ThreadCheckLine("pListener", "QO_IF_NOT_RETURN(pListener"),
            ThreadCheckLine("pThreadReal", "QO_IF_NOT_RETURN(pThreadReal") }));
}

TEST(Thread, CreatedSuspendedWaitsForResume)
{
    ThreadRecorder recorder;
    IQoThread* thread = IQoThread::CreateThread(&recorder, true, 2);
    ASSERT_NE(thread, nullptr);
    {
        std::lock_guard<std::mutex> hold(recorder.m_mutex);
        EXPECT_EQ(recorder.m_created, 1); // before CreateThread returned, on this thread
        EXPECT_EQ(recorder.m_createdOn, std::this_thread::get_id());
        EXPECT_EQ(recorder.m_thread, thread);
    }
    EXPECT_TRUE(thread->IsSuspend());
    EXPECT_TRUE(recorder.NoPassBeyond(0, kQuietWindow));
    ASSERT_EQ(recorder.Processed(), 0);

    thread->Resume();
    EXPECT_FALSE(thread->IsSuspend());
    EXPECT_TRUE(recorder.WaitUntil([&] { return recorder.m_processed >= 3; }));
    IQoThread::DestroyThread(thread);

    std::lock_guard<std::mutex> hold(recorder.m_mutex);
    EXPECT_EQ(recorder.m_destroyed, 1);
    // The destroy event is delivered on the thread that called DestroyThread, not on the worker.
    EXPECT_EQ(recorder.m_destroyedOn, std::this_thread::get_id());
    EXPECT_FALSE(recorder.m_processAfterDestroy);
    ASSERT_EQ(recorder.m_processedOn.size(), 1u); // always the one worker
    EXPECT_EQ(recorder.m_processedOn.count(std::this_thread::get_id()), 0u);
}

TEST(Thread, ZeroIntervalRunsPassesBackToBack)
{
    // Even a 1 ms pause per pass would need over 20 s for these.
    ThreadRecorder recorder;
    IQoThread* thread = IQoThread::CreateThread(&recorder, false, 0);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(recorder.WaitUntil([&] { return recorder.m_processed >= 20000; }));
    IQoThread::DestroyThread(thread);
}

TEST(Thread, SuspendLetsThePassFinishThenBlocks)
{
    ThreadRecorder recorder;
    IQoThread* thread = IQoThread::CreateThread(&recorder, false, 1);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(recorder.WaitUntil([&] { return recorder.m_processed >= 2; }));

    thread->Suspend();
    const int atSuspend = recorder.Processed();
    EXPECT_TRUE(thread->IsSuspend());
    // The count was read after Suspend, but the worker may already have been past its suspension
    // check, so one more pass is allowed.
    EXPECT_TRUE(recorder.NoPassBeyond(atSuspend + 1, kQuietWindow)); // one pass may have been starting

    // Read after the quiet window, when the worker has settled, so from here the count must stand
    // still exactly.
    const int parked = recorder.Processed();
    thread->Suspend(); // not working: nothing changes
    EXPECT_TRUE(thread->IsSuspend());
    EXPECT_TRUE(recorder.NoPassBeyond(parked, kQuietWindow));

    thread->Resume();
    EXPECT_FALSE(thread->IsSuspend());
    EXPECT_TRUE(recorder.WaitUntil([&] { return recorder.m_processed >= parked + 2; }));
    thread->Resume(); // not suspended: nothing changes
    EXPECT_FALSE(thread->IsSuspend());
    const int resumed = recorder.Processed();
    EXPECT_TRUE(recorder.WaitUntil([&] { return recorder.m_processed >= resumed + 2; }));
    IQoThread::DestroyThread(thread);
    EXPECT_EQ(recorder.Destroyed(), 1);
}

TEST(Thread, ProcessCallbackMaySuspendItsOwnThread)
{
    ThreadRecorder recorder;
    // Set before CreateThread because the worker reads onPass without a lock. Suspending at pass 3
    // only lets passes 4 and 5 run after Resume.
    recorder.onPass = [](IQoThread* self, int pass) {
        if (pass == 3)
            self->Suspend();
    };
    IQoThread* thread = IQoThread::CreateThread(&recorder, false, 0);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(recorder.WaitUntil([&] { return recorder.m_processed >= 3; }));
    EXPECT_TRUE(recorder.NoPassBeyond(3, kQuietWindow));
    // The count reaches 3 before onPass calls Suspend, so the state is asked for only after the
    // quiet window.
    EXPECT_TRUE(thread->IsSuspend());

    thread->Resume();
    EXPECT_TRUE(recorder.WaitUntil([&] { return recorder.m_processed >= 5; }));
    IQoThread::DestroyThread(thread);
}

TEST(Thread, WorkEndsTheWaitAtOnce)
{
    // With a 10 s interval every pass here comes from Work. The nudge is only
    // heard by a worker already waiting, so it is repeated until a pass starts.
    ThreadRecorder recorder;
    IQoThread* thread = IQoThread::CreateThread(&recorder, false, 10000);
    ASSERT_NE(thread, nullptr);
    for (int pass = 1; pass <= 2; ++pass) {
        const auto giveUp = std::chrono::steady_clock::now() + 5s;
        bool started = false;
        while (!started && std::chrono::steady_clock::now() < giveUp) {
            thread->Work();
            // A short limit, so that a nudge the worker missed is soon followed by another one.
            started = recorder.WaitUntil([&] { return recorder.m_processed >= pass; }, 20ms);
        }
        EXPECT_TRUE(started) << "pass " << pass;
    }
    EXPECT_FALSE(thread->IsSuspend());
    IQoThread::DestroyThread(thread);
    // Leaves room for one pass beyond the two awaited, since nudges may be repeated.
    EXPECT_LE(recorder.Processed(), 3);
    EXPECT_EQ(recorder.Destroyed(), 1);
}

TEST(Thread, WorkResumesASuspendedThread)
{
    ThreadRecorder recorder;
    IQoThread* thread = IQoThread::CreateThread(&recorder, true, 1);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(recorder.NoPassBeyond(0, kQuietWindow)); // by now the worker sits in its suspension
    thread->Work();
    EXPECT_FALSE(thread->IsSuspend());
    EXPECT_TRUE(recorder.WaitUntil([&] { return recorder.m_processed >= 2; }));
    IQoThread::DestroyThread(thread);
}

TEST(Thread, WorkFromTheLastPassDoesNotReopenTheThread)
{
    // Should Work undo Close, DestroyThread would never return (the run's
    // timeout reports it).
    ThreadRecorder recorder;
    // Each pass calls Work, including one that is still running while DestroyThread closes the
    // thread.
    recorder.onPass = [](IQoThread* self, int) { self->Work(); };
    IQoThread* thread = IQoThread::CreateThread(&recorder, false, 1);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(recorder.WaitUntil([&] { return recorder.m_processed >= 3; }));
    IQoThread::DestroyThread(thread);
    EXPECT_EQ(recorder.Destroyed(), 1);
}

TEST(Thread, DestroyWaitsForThePassInProgress)
{
    std::mutex gateMutex; // guards inGate and gateOpen
    std::condition_variable gateChanged;
    bool inGate = false;
    bool gateOpen = false;
    ThreadRecorder recorder;
    // Pass 2 is held inside the callback until the test opens the gate, which keeps a pass in
    // progress for as long as the checks need.
    recorder.onPass = [&](IQoThread*, int pass) {
        if (pass != 2)
            return;
        std::unique_lock<std::mutex> hold(gateMutex);
        inGate = true;
        gateChanged.notify_all();
        gateChanged.wait(hold, [&] { return gateOpen; });
    };
    IQoThread* thread = IQoThread::CreateThread(&recorder, false, 0);
    ASSERT_NE(thread, nullptr);
    {
        std::unique_lock<std::mutex> hold(gateMutex);
        // Destruction starts only once the worker is known to be inside the gate.
        ASSERT_TRUE(gateChanged.wait_for(hold, 20s, [&] { return inGate; }));
    }

    std::atomic<bool> destroyReturned { false };
    std::thread::id closer;
    // DestroyThread blocks until the worker ends, so it needs a thread of its own while this one
    // inspects the state and later opens the gate.
    std::thread closing([&] {
        closer = std::this_thread::get_id();
        IQoThread::DestroyThread(thread);
        destroyReturned = true;
    });
    // Closed once Suspend no longer takes: a closed thread is neither working
    // nor suspended. The object lives until the worker leaves the gate.
    bool closed = false;
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (!closed && std::chrono::steady_clock::now() < giveUp) {
        // While the thread is open, Suspend takes effect, IsSuspend answers true and Resume undoes
        // it before the next try. After closing, Suspend changes nothing, so IsSuspend answers
        // false and the loop ends.
        thread->Suspend();
        closed = !thread->IsSuspend();
        if (!closed) {
            thread->Resume();
            // The predicate never holds, so this is a plain pause of 1 ms.
            recorder.WaitUntil([] { return false; }, 1ms);
        }
    }
    EXPECT_TRUE(closed);
    EXPECT_FALSE(destroyReturned);
    EXPECT_EQ(recorder.Destroyed(), 0); // the worker has not ended yet

    {
        std::lock_guard<std::mutex> hold(gateMutex);
        gateOpen = true;
        gateChanged.notify_all();
    }
    // The join also makes the write to closer visible here, as closer is neither atomic nor
    // locked.
    closing.join();
    EXPECT_TRUE(destroyReturned);
    std::lock_guard<std::mutex> hold(recorder.m_mutex);
    EXPECT_EQ(recorder.m_processed, 2); // closed during pass 2: no pass after it
    EXPECT_EQ(recorder.m_destroyed, 1);
    EXPECT_EQ(recorder.m_destroyedOn, closer);
    EXPECT_FALSE(recorder.m_processAfterDestroy);
}

TEST(Thread, ClosingASuspendedThreadEndsIt)
{
    ThreadRecorder recorder;
    IQoThread* thread = IQoThread::CreateThread(&recorder, true, 2);
    ASSERT_NE(thread, nullptr);
    IQoThread::DestroyThread(thread);
    std::lock_guard<std::mutex> hold(recorder.m_mutex);
    // Closing may let the worker through for one pass, so both 0 and 1 are accepted.
    EXPECT_LE(recorder.m_processed, 1);
    EXPECT_EQ(recorder.m_destroyed, 1);
    EXPECT_FALSE(recorder.m_processAfterDestroy);
}
