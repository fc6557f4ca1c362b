/*
 * Checks how an event set maps numeric ids to handlers, who owns those handlers and what firing an
 * event answers. A handler registered by reference is copied into the set, while one registered by
 * pointer is taken over and freed by the set. Probe handlers write to a shared log: live counts
 * the existing objects per name, and calls lists the invocations in order as "name:type". Tests
 * read both to see copies appear and vanish. After each test the fixture also demands an empty
 * leak report, so sets and cloned handlers must be gone by then.
 */
#include "IQoMemery.h"
#include "LeakScope.h"
#include "ProbeHandler.h"
#include "TEvent.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

class EvtSetTest : public ::testing::Test {
protected:
    // Runs after the locals of the test body are destroyed, so sets declared there have already
    // freed their handlers when the report is taken.
    void TearDown() override { EXPECT_TRUE(m_tracking.Report().empty()); }

    ProbeLog m_log;
    LeakScope m_tracking; // every handler copy must be freed by the end
};

int32_t g_plainCalls = 0;

int32_t PlainHandler(QoEvtArgs& args)
{
    ++g_plainCalls;
    // The answer depends on the event type, so a test can tell that the right arguments arrived:
    // type 1 gives 10, type 7 gives 70.
    return args.GetEvtType() * 10;
}

class Receiver {
public:
    virtual ~Receiver() { }
    virtual int32_t OnVirtual(QoEvtArgs&) { return 1; }
    int32_t OnPlain(QoEvtArgs& args)
    {
        m_lastType = args.GetEvtType();
        return 2;
    }
    // Starts at a value no test fires, so a handler that never ran is noticed.
    int32_t m_lastType = -1;
};

class DerivedReceiver : public Receiver {
public:
    int32_t OnVirtual(QoEvtArgs&) override { return 3; }
};

} // namespace

TEST_F(EvtSetTest, RegisteringAgainReplacesAndDestroysTheOldHandler)
{
    Probe a(m_log, "A");
    Probe b(m_log, "B");
    {
        CQoEvtSet set;
        EXPECT_EQ(set.RegisterEvent(5, a), 1);
        // Two objects are alive: the local a and the set's copy.
        EXPECT_EQ(m_log.live["A"], 2);
        EXPECT_EQ(set.RegisterEvent(5, b), 1);
        EXPECT_EQ(m_log.live["A"], 1); // the set's copy of A is gone
        EXPECT_EQ(m_log.live["B"], 2);

        QoEvtArgs five(5);
        EXPECT_EQ(set.FireEvent(five), 1);
        EXPECT_EQ(m_log.calls, Calls { "B:5" });
    }
    // With the set destroyed, just the local b is left.
    EXPECT_EQ(m_log.live["B"], 1);
}

TEST_F(EvtSetTest, FiringWithoutAHandlerAnswersZero)
{
    CQoEvtSet set;
    set.RegisterEvent(5, Probe(m_log, "A"));
    // The cast selects the pointer overload. A null handler leaves an entry that answers like an
    // unregistered id.
    set.RegisterEvent(6, static_cast<QoEvtFunc*>(nullptr));
    for (const int32_t type : { 7, 4, 6, 0 }) {
        QoEvtArgs args(type);
        EXPECT_EQ(set.FireEvent(args), 0) << type;
    }
    EXPECT_TRUE(m_log.calls.empty());
}

TEST_F(EvtSetTest, FireAnswersTheHandlersResult)
{
    CQoEvtSet set;
    // A handler may itself answer 0, the same as no handler at all, so the call log is needed to
    // prove that it ran.
    set.RegisterEvent(1, Probe(m_log, "zero", 0));
    set.RegisterEvent(2, Probe(m_log, "many", 42));
    QoEvtArgs one(1);
    QoEvtArgs two(2);
    EXPECT_EQ(set.FireEvent(one), 0);
    EXPECT_EQ(set.FireEvent(two), 42);
    EXPECT_EQ(m_log.calls, (Calls { "zero:1", "many:2" }));
}

TEST_F(EvtSetTest, OwnedPointerIsTakenOver)
{
    {
        CQoEvtSet set;
        // One live object, not two: the pointer is stored without a copy.
        EXPECT_EQ(set.RegisterEvent(3, QO_NEW(Probe, m_log, "owned")), 1);
        EXPECT_EQ(m_log.live["owned"], 1);
        QoEvtFunc* same = QO_NEW(Probe, m_log, "again");
        set.RegisterEvent(4, same);
        // Replacing normally destroys the old handler. Here old and new are the same object, so
        // destroying it would leave the set with a dangling pointer.
        EXPECT_EQ(set.RegisterEvent(4, same), 1); // the same object again stays registered
        QoEvtArgs four(4);
        EXPECT_EQ(set.FireEvent(four), 1);
        EXPECT_EQ(m_log.calls, Calls { "again:4" });
    }
    EXPECT_EQ(m_log.live["owned"], 0);
    EXPECT_EQ(m_log.live["again"], 0);
}

TEST_F(EvtSetTest, CloneEventCopiesIntoTargetReplacingSameIds)
{
    CQoEvtSet source;
    source.RegisterEvent(1, Probe(m_log, "S1"));
    source.RegisterEvent(2, static_cast<QoEvtFunc*>(nullptr));
    source.RegisterEvent(3, Probe(m_log, "S3"));
    CQoEvtSet target;
    target.RegisterEvent(2, Probe(m_log, "T2"));
    target.RegisterEvent(3, Probe(m_log, "T3"));
    target.RegisterEvent(4, Probe(m_log, "T4"));

    // Id 1 is added, id 2 becomes empty, id 3 is replaced and id 4 stays, since the source has no
    // entry for it. Both S1 and S3 then count two: one in each set.
    EXPECT_EQ(source.CloneEvent(target), 1);
    EXPECT_EQ(m_log.live["S1"], 2);
    EXPECT_EQ(m_log.live["S3"], 2);
    EXPECT_EQ(m_log.live["T2"], 0); // an empty source entry passes on as empty
    EXPECT_EQ(m_log.live["T3"], 0);
    EXPECT_EQ(m_log.live["T4"], 1);

    for (const int32_t type : { 1, 2, 3, 4 }) {
        QoEvtArgs args(type);
        target.FireEvent(args);
    }
    EXPECT_EQ(m_log.calls, (Calls { "S1:1", "S3:3", "T4:4" }));

    // The source keeps its own handlers.
    source.RemoveEvent();
    // The remaining S1 is the target's copy, which must keep working after the source is emptied.
    EXPECT_EQ(m_log.live["S1"], 1);
    QoEvtArgs one(1);
    EXPECT_EQ(target.FireEvent(one), 1);
}

TEST_F(EvtSetTest, RemoveEventEmptiesTheSet)
{
    CQoEvtSet set;
    for (int32_t id = 1; id <= 3; ++id)
        set.RegisterEvent(id, Probe(m_log, "H"));
    EXPECT_EQ(m_log.live["H"], 3);
    set.RemoveEvent();
    EXPECT_EQ(m_log.live["H"], 0);
    // Covers the three removed ids and one neighbour on either side.
    for (int32_t id = 0; id <= 4; ++id) {
        QoEvtArgs args(id);
        EXPECT_EQ(set.FireEvent(args), 0);
    }
    EXPECT_TRUE(m_log.calls.empty());
}

TEST_F(EvtSetTest, PlainAndMemberFunctionHandlers)
{
    DerivedReceiver receiver;
    CQoEvtSet set;
    // The counter is global and outlives a test, so it is reset before use.
    g_plainCalls = 0;
    set.RegisterEvent(1, QoEvtGlobalFuncObj(&PlainHandler));
    // The handler is typed on the base class, yet calling through a pointer to a virtual member
    // still picks the override of the actual object.
    set.RegisterEvent(2, QoEvtFuncImplMemFunc<Receiver>(&receiver, &Receiver::OnVirtual));
    set.RegisterEvent(3, QoEvtFuncImplMemFunc<Receiver>(&receiver, &Receiver::OnPlain));

    QoEvtArgs one(1);
    QoEvtArgs two(2);
    QoEvtArgs three(3);
    EXPECT_EQ(set.FireEvent(one), 10);
    EXPECT_EQ(g_plainCalls, 1);
    EXPECT_EQ(set.FireEvent(two), 3); // the override runs
    EXPECT_EQ(set.FireEvent(three), 2);
    EXPECT_EQ(receiver.m_lastType, 3);
}

TEST_F(EvtSetTest, CloneOfEveryHandlerKindBehavesLikeTheOriginal)
{
    Receiver receiver;
    const QoEvtGlobalFuncObj plain(&PlainHandler);
    const QoEvtFuncImplMemFunc<Receiver> member(&receiver, &Receiver::OnPlain);
    QoEvtFunc* plainCopy = plain.Clone();
    QoEvtFunc* memberCopy = member.Clone();
    ASSERT_NE(plainCopy, nullptr);
    ASSERT_NE(memberCopy, nullptr);
    const auto report = m_tracking.Report(); // Begin, the two copies, End
    ASSERT_EQ(report.size(), 4u);
    // The allocation records must name the header that defines the handlers, which shows that
    // Clone allocates through the tracked allocator. The name is cut after the dot, so any file
    // extension matches.
    for (const std::string& line : { report[1], report[2] })
        EXPECT_NE(line.find(" in file include/TEvent."), std::string::npos) << line;

    QoEvtArgs seven(7);
    EXPECT_EQ(plainCopy->Invoke(seven), 70);
    EXPECT_EQ(memberCopy->Invoke(seven), 2);
    EXPECT_EQ(receiver.m_lastType, 7);
    // The caller owns what Clone returns. Without these two calls TearDown would find the copies
    // in the leak report.
    QoDelete(plainCopy);
    QoDelete(memberCopy);
}
