/*
 * Drives QoEvent through registration, firing and destruction with Probe handlers that write to a
 * shared ProbeLog. Its calls list shows which handler ran and with what value, and its live map
 * shows how many copies of a handler still exist. The fixture's TearDown runs after the events
 * local to a test are gone, so a handler block they failed to release shows up in the leak report.
 */
#include "QoEvent.h"

#include "LeakScope.h"
#include "LogCapture.h"
#include "ProbeHandler.h"
#include "SourceLine.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

class QoEventTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(m_tracking.Report().empty()); }

    ProbeLog m_log;
    LeakScope m_tracking;
};

std::string EventCheckLine(const char* condition, const char* needle)
{
    // The line number is looked up from a piece of the header's source text, so the expectation
    // follows the check when the header is edited.
    return std::string("*IF_NOT(") + condition + ")* in include/QoEvent, "
        + std::to_string(RuntimeSourceLine("include/QoEvent.h", needle));
}

} // namespace

TEST_F(QoEventTest, FireWithoutHandlerAnswersTrue)
{
    QoEvent event;
    QoEvent::Args args(3, 4, "text");
    EXPECT_TRUE(event.Fire(args));
    EXPECT_TRUE(event.Fire());
}

TEST_F(QoEventTest, FireAnswersWhetherTheHandlerSucceeded)
{
    QoEvent yes;
    QoEvent no;
    ASSERT_TRUE(yes.Reg(Probe(m_log, "yes", 5)));
    ASSERT_TRUE(no.Reg(Probe(m_log, "no", 0)));
    QoEvent::Args args(8, 1, "x");
    EXPECT_TRUE(yes.Fire(args));
    EXPECT_FALSE(no.Fire());
    // The number after the name is the first argument of Args: 8 for the filled one, 0 for Fire
    // without arguments. The handler results 5 and 0 become true and false.
    EXPECT_EQ(m_log.calls, (Calls { "yes:8", "no:0" }));
}

TEST_F(QoEventTest, SecondConstRegistrationIsRefusedKeepingTheFirst)
{
    QoEvent event;
    LogCapture log;
    EXPECT_TRUE(event.Reg(Probe(m_log, "first")));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(event.Reg(Probe(m_log, "second")));
    EXPECT_EQ(log.Lines(), Calls { EventCheckLine("!m_pFunc", "QO_IF_NOT_RETURN(!m_pFunc") });
    // Neither the temporary nor a clone of it may outlive the refused call.
    EXPECT_EQ(m_log.live["second"], 0);
    event.Fire();
    EXPECT_EQ(m_log.calls, Calls { "first:0" });
}

TEST_F(QoEventTest, OwnedRegistration)
{
    QoEvent event;
    LogCapture log;
    EXPECT_FALSE(event.Reg(static_cast<QoEvtFunc*>(nullptr)));
    EXPECT_EQ(log.Lines(), Calls { EventCheckLine("pEvtFunc", "QO_IF_NOT_RETURN(pEvtFunc") });

    ASSERT_TRUE(event.Reg(Probe(m_log, "copy")));
    // The event takes over this pointer, so the test never deletes it.
    EXPECT_TRUE(event.Reg(QO_NEW(Probe, m_log, "owned"))); // replaces and releases the copy
    EXPECT_EQ(m_log.live["copy"], 0);
    event.Fire();
    EXPECT_EQ(m_log.calls, Calls { "owned:0" });
}

TEST_F(QoEventTest, DestructionReleasesTheHandler)
{
    {
        QoEvent event;
        event.Reg(Probe(m_log, "held"));
        EXPECT_EQ(m_log.live["held"], 1);
    }
    EXPECT_EQ(m_log.live["held"], 0);
}
