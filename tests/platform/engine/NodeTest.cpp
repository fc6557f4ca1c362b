#include "engine/Node.h"

#include <gtest/gtest.h>

namespace {

// Counts its own destruction.
class CountedNode : public engine::Node {
public:
    explicit CountedNode(int* destroyed)
        : m_destroyed(destroyed)
    {
    }
    ~CountedNode() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

} // namespace

TEST(Node, VisitCountsEveryNodeOfTheTreeEachTime)
{
    engine::Node root;
    auto* a = new engine::Node();
    auto* b = new engine::Node();
    auto* c = new engine::Node();
    root.addChild(a);
    a->addChild(b);
    root.addChild(c);

    root.visit();
    root.visit();
    a->visit();

    EXPECT_EQ(root.getVisitCount(), 2u);
    EXPECT_EQ(a->getVisitCount(), 3u);
    EXPECT_EQ(b->getVisitCount(), 3u);
    EXPECT_EQ(c->getVisitCount(), 2u);
}

TEST(Node, DeletesItsChildrenWithItself)
{
    int destroyed = 0;
    {
        engine::Node root;
        auto* child = new CountedNode(&destroyed);
        root.addChild(child);
        child->addChild(new CountedNode(&destroyed));
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(Node, ChildrenAreFoundByTagAndKnowTheirParent)
{
    engine::Node root;
    auto* first = new engine::Node();
    auto* second = new engine::Node();
    root.addChild(first, 7);
    root.addChild(second, 9);

    EXPECT_EQ(root.getChildByTag(7), first);
    EXPECT_EQ(root.getChildByTag(9), second);
    EXPECT_EQ(root.getChildByTag(8), nullptr);
    EXPECT_EQ(second->getParent(), &root);
    EXPECT_EQ(second->getTag(), 9);
    ASSERT_EQ(root.getChildren().size(), 2u);
    EXPECT_EQ(root.getChildren()[0], first);
}

TEST(Node, ANodeWithAParentIsNotAdoptedTwice)
{
    int destroyed = 0;
    {
        engine::Node first;
        engine::Node second;
        auto* child = new CountedNode(&destroyed);
        first.addChild(child, 1);
        second.addChild(child, 2);
        first.addChild(&first);
        first.addChild(nullptr);

        EXPECT_EQ(child->getParent(), &first);
        EXPECT_EQ(child->getTag(), 1);
        EXPECT_TRUE(second.getChildren().empty());
        EXPECT_EQ(first.getChildren().size(), 1u);
    }
    EXPECT_EQ(destroyed, 1);
}
