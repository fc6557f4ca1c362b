/*
 * Follows the owner count of QoSharedPtr through copying, assignment, swapping and destroy.
 * Counted objects add to the fixture's m_destroyed when they die, which tells exactly when the
 * last owner let go. The objects come from QO_NEW, so TearDown can also ask the leak report
 * whether an object or its count block was left behind.
 */
#include "QoSharedPtr.h"

#include "IQoMemery.h"
#include "LeakScope.h"
#include "QoCheck.h"

#include <gtest/gtest.h>

namespace {

struct Counted {
    explicit Counted(int& destroyed, int value = 0)
        : m_destroyed(destroyed)
        , m_value(value)
    {
    }
    ~Counted() { ++m_destroyed; }
    // A reference to the fixture's counter, so the tally outlives the object that adds to it.
    int& m_destroyed;
    int m_value;
};

using Ptr = QoSharedPtr<Counted>;

class QoSharedPtrTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(m_tracking.Report().empty()); }

    int m_destroyed = 0;
    LeakScope m_tracking;
};

} // namespace

TEST_F(QoSharedPtrTest, EmptyPointer)
{
    Ptr empty;
    Ptr fromNull(nullptr);
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_FALSE(fromNull);
    EXPECT_EQ(fromNull.use_count(), 0);
    Ptr copy(empty);
    EXPECT_EQ(copy.use_count(), 0);
    EXPECT_TRUE(m_tracking.Report().empty()); // no count allocated for nothing
}

TEST_F(QoSharedPtrTest, ObjectAndCountAreTrackedBlocks)
{
    Ptr ptr(QO_NEW(Counted, m_destroyed, 5));
    EXPECT_EQ(ptr.use_count(), 1);
    EXPECT_EQ(ptr->m_value, 5);
    const auto report = m_tracking.Report();
    ASSERT_EQ(report.size(), 4u); // Begin, object, count, End
    // The order of the two blocks in the report is left open, so both middle lines are searched
    // for the one allocated inside the header.
    const bool countFromHeader = report[1].find("in file include/QoSharedPtr.") != std::string::npos
        || report[2].find("in file include/QoSharedPtr.") != std::string::npos;
    EXPECT_TRUE(countFromHeader);
}

TEST_F(QoSharedPtrTest, CopiesShareOneCountAndTheLastOwnerFrees)
{
    {
        Ptr first(QO_NEW(Counted, m_destroyed));
        {
            Ptr second(first);
            Ptr third;
            third = second;
            // One from first, one from the copy, one from the assignment; leaving the inner block
            // takes it back to 1.
            EXPECT_EQ(first.use_count(), 3);
            EXPECT_EQ(third.get(), first.get());
        }
        EXPECT_EQ(first.use_count(), 1);
        EXPECT_EQ(m_destroyed, 0);
    }
    EXPECT_EQ(m_destroyed, 1);
}

TEST_F(QoSharedPtrTest, AssignmentReleasesThePreviousObject)
{
    Ptr a(QO_NEW(Counted, m_destroyed, 1));
    Ptr b(QO_NEW(Counted, m_destroyed, 2));
    Ptr keep(b);
    // Object 1 loses its sole owner and dies, while object 2 is now held by a, b and keep, hence
    // the count of 3.
    a = b;
    EXPECT_EQ(m_destroyed, 1); // a's object had no other owner
    EXPECT_EQ(a->m_value, 2);
    EXPECT_EQ(b.use_count(), 3);
    const Ptr& self = a;
    // Self-assignment must neither gain nor lose an owner.
    a = self;
    EXPECT_EQ(a.use_count(), 3);
    // Assigning an empty pointer gives up b's share, leaving a and keep.
    b = Ptr();
    EXPECT_EQ(keep.use_count(), 2);
    EXPECT_EQ(m_destroyed, 1);
}

TEST_F(QoSharedPtrTest, SwapAndDestroy)
{
    Ptr a(QO_NEW(Counted, m_destroyed, 1));
    Ptr b(QO_NEW(Counted, m_destroyed, 2));
    Counted* first = a.get();
    a.swap(b);
    EXPECT_EQ(b.get(), first);
    EXPECT_EQ(a->m_value, 2);
    // After the swap a is the sole owner of object 2, so that one dies here; b frees object 1 when
    // the test ends.
    a.destroy();
    EXPECT_EQ(m_destroyed, 1);
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(a.use_count(), 0);
}
