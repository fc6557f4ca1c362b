/*
 * Checks that QoAny owns its value: copies are independent, assignment replaces value and type
 * together, and a move empties the source. The tests read values through cast, which gives a
 * pointer to the held value, or null if the type differs.
 */
#include "QoAny.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(QoAny, EmptyHoldsNothing)
{
    QoAny any;
    EXPECT_TRUE(any.empty());
    EXPECT_EQ(any.getType(), typeid(void));
    EXPECT_EQ(any.cast<int>(), nullptr);
}

TEST(QoAny, CopyClonesTheValue)
{
    QoAny original(std::vector<int> { 1, 2, 3 });
    QoAny copy(original);
    ASSERT_NE(copy.cast<std::vector<int>>(), nullptr);
    // Different addresses show that the vector was cloned, not shared.
    EXPECT_NE(copy.cast<std::vector<int>>(), original.cast<std::vector<int>>());
    copy.cast<std::vector<int>>()->push_back(4);
    EXPECT_EQ(original.cast<std::vector<int>>()->size(), 3u);
    EXPECT_EQ(copy.cast<std::vector<int>>()->size(), 4u);

    QoAny assigned;
    assigned = original;
    original.cast<std::vector<int>>()->clear();
    EXPECT_EQ(assigned.cast<std::vector<int>>()->size(), 3u);
}

TEST(QoAny, AssignmentReplacesValueAndType)
{
    QoAny any(7);
    EXPECT_EQ(any.getType(), typeid(int));
    any = std::string("seven");
    EXPECT_EQ(any.getType(), typeid(std::string));
    EXPECT_EQ(any.cast<int>(), nullptr);
    ASSERT_NE(any.cast<std::string>(), nullptr);
    EXPECT_EQ(*any.cast<std::string>(), "seven");

    // Self-assignment must keep the value; releasing the old content before copying would destroy
    // the source.
    const QoAny& self = any;
    any = self;
    ASSERT_NE(any.cast<std::string>(), nullptr);
    EXPECT_EQ(*any.cast<std::string>(), "seven");
}

TEST(QoAny, CastOfAnotherTypeIsNull)
{
    const QoAny any(3.5f);
    // The type must match exactly: a held float is not converted to double.
    EXPECT_EQ(any.cast<double>(), nullptr);
    EXPECT_EQ(any.cast<int>(), nullptr);
    ASSERT_NE(any.cast<float>(), nullptr);
    EXPECT_EQ(*any.cast<float>(), 3.5f);
}

TEST(QoAny, MoveTakesTheContent)
{
    QoAny source(std::string("moved"));
    QoAny target(std::move(source));
    // The holder itself must be empty, not merely hold a moved-from string.
    EXPECT_TRUE(source.empty());
    ASSERT_NE(target.cast<std::string>(), nullptr);
    EXPECT_EQ(*target.cast<std::string>(), "moved");
}
