/*
 * Exercises the node tree: who holds references to a node, how visits and scheduled callbacks
 * reach it, and what happens when nodes leave the tree while it is visited, cleaned up or
 * destroyed. A created node starts with one reference that belongs to the autorelease pool, and
 * addChild gives the parent another; Drain drops the pool's share, so afterwards a node lives only
 * through its parent or a test's own retain. CountedNode makes destruction visible through a
 * counter and lets a test run code inside a visit or a destructor. The fixture removes the
 * director and drains the pool around each test, and a live count of zero shows that nothing
 * leaked.
 */
#include "engine/Node.h"

#include "engine/AutoreleasePool.h"
#include "engine/Director.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts its own destruction and runs `onDestroy` from its destructor.
class CountedNode : public engine::Node {
public:
    // The new node's one reference passes to the pool, so the caller owns nothing unless it
    // retains. `destroyed` is written from the destructor, so the node has to be gone before the
    // counter leaves scope; TearDown's drain would come too late for a counter local to the test
    // body.
    static CountedNode* create(int* destroyed)
    {
        auto* node = new CountedNode(destroyed);
        node->autorelease();
        return node;
    }
    std::function<void()> onDestroy;
    std::function<void()> onVisit;

    // The hook runs before the base visit and may take this node out of the tree. The base visit
    // then still runs on `this`, so whoever calls visit() has to keep the node alive until it
    // returns.
    void visit() override
    {
        if (onVisit)
            onVisit();
        engine::Node::visit();
    }

protected:
    ~CountedNode() override
    {
        // Counted before the hook runs, so a hook that reads the counter finds its own node
        // included.
        ++*m_destroyed;
        if (onDestroy)
            onDestroy();
    }

private:
    explicit CountedNode(int* destroyed)
        : m_destroyed(destroyed)
    {
    }
    int* m_destroyed;
};

// Starts and ends without a director and with an empty pool; every node a test
// makes is gone by its end.
class NodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The director goes first, so that anything its teardown puts into the pool is dropped by
        // the drain as well.
        engine::Director::destroyInstance();
        Drain();
        ASSERT_EQ(engine::Ref::getLiveCount(), 0u);
    }
    // Without a director nothing drains the pool but the test.
    void TearDown() override
    {
        engine::Director::destroyInstance();
        Drain();
        EXPECT_EQ(engine::Ref::getLiveCount(), 0u);
    }

    static void Drain() { engine::AutoreleasePool::getInstance()->clear(); }
    static engine::Scheduler* TheScheduler() { return engine::Director::getInstance()->getScheduler(); }
};

} // namespace

TEST_F(NodeTest, VisitCountsEveryNodeOfTheTreeEachTime)
{
    engine::Node* root = engine::Node::create();
    engine::Node* a = engine::Node::create();
    engine::Node* b = engine::Node::create();
    engine::Node* c = engine::Node::create();
    root->addChild(a);
    a->addChild(b);
    root->addChild(c);

    // Two visits from the root reach all four nodes twice; the one from `a` adds a third for `a`
    // and `b` only.
    root->visit();
    root->visit();
    a->visit();

    EXPECT_EQ(root->getVisitCount(), 2u);
    EXPECT_EQ(a->getVisitCount(), 3u);
    EXPECT_EQ(b->getVisitCount(), 3u);
    EXPECT_EQ(c->getVisitCount(), 2u);
}

TEST_F(NodeTest, ChildrenAreFoundByTagAndKnowTheirParent)
{
    engine::Node* root = engine::Node::create();
    engine::Node* first = engine::Node::create();
    engine::Node* second = engine::Node::create();
    root->addChild(first, 7);
    root->addChild(second, 9);

    EXPECT_EQ(root->getChildByTag(7), first);
    EXPECT_EQ(root->getChildByTag(9), second);
    EXPECT_EQ(root->getChildByTag(8), nullptr);
    EXPECT_EQ(second->getParent(), root);
    EXPECT_EQ(second->getTag(), 9);
    ASSERT_EQ(root->getChildren().size(), 2u);
    EXPECT_EQ(root->getChildren()[0], first);

    // The lookup follows the current tag, not the one given to addChild: 8 found nothing above and
    // now finds `second`.
    second->setTag(8);
    EXPECT_EQ(root->getChildByTag(8), second);
}

TEST_F(NodeTest, CreateHandsTheOnlyReferenceToThePool)
{
    int destroyed = 0;
    CountedNode* node = CountedNode::create(&destroyed);
    engine::Scene* scene = engine::Scene::create();
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_TRUE(engine::AutoreleasePool::getInstance()->contains(node));
    EXPECT_TRUE(engine::AutoreleasePool::getInstance()->contains(scene));
    // One for the node and one for the scene, as both derive from Ref.
    EXPECT_EQ(engine::Ref::getLiveCount(), 2u);

    Drain();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(engine::Ref::getLiveCount(), 0u);
}

TEST_F(NodeTest, AParentRetainsItsChildrenUntilTheyAreRemoved)
{
    int destroyed = 0;
    engine::Node* root = engine::Node::create();
    CountedNode* child = CountedNode::create(&destroyed);
    CountedNode* grandchild = CountedNode::create(&destroyed);
    // Keeps the root alive through the drain; without it the whole tree would go there.
    root->retain();
    root->addChild(child);
    child->addChild(grandchild);
    // One reference is the pool's and one the parent's; the drain leaves the parent's.
    EXPECT_EQ(child->getReferenceCount(), 2u);
    Drain();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(child->getReferenceCount(), 1u);

    // Not a child of `root`: nothing happens.
    root->removeChild(grandchild);
    root->removeChild(nullptr);
    EXPECT_EQ(grandchild->getParent(), child);
    EXPECT_EQ(destroyed, 0);

    // The parent held the last references to the subtree.
    child->removeFromParent();
    // Destroying `child` released `grandchild` in turn, so both pointers dangle from here on.
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(root->getChildren().empty());

    // Without a parent nothing happens.
    root->removeFromParent();
    // This is the last reference to the root, since the pool's went with the drain.
    root->release();
}

TEST_F(NodeTest, ADestroyedParentLetsGoOfChildrenHeldElsewhere)
{
    engine::Node* root = engine::Node::create();
    engine::Node* kept = engine::Node::create();
    root->addChild(kept);
    // `kept` now has three references: the pool's, the root's and this one. The drain drops the
    // pool's and destroys the root, which gives up its own, so one remains.
    kept->retain();
    Drain();

    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(engine::Ref::getLiveCount(), 1u);
    // It can be adopted again.
    engine::Node* other = engine::Node::create();
    other->addChild(kept);
    EXPECT_EQ(kept->getParent(), other);
    // `other` still retains `kept`. TearDown's drain destroys `other` and, with it, `kept`.
    kept->release();
}

TEST_F(NodeTest, ANodeIsAdoptedOnceAndNeverByItsOwnSubtree)
{
    engine::Node* first = engine::Node::create();
    engine::Node* second = engine::Node::create();
    engine::Node* child = engine::Node::create();
    engine::Node* grandchild = engine::Node::create();
    first->addChild(child, 1);
    child->addChild(grandchild);

    // Each of these calls must leave the tree as it was. `child` keeps its first parent and tag 1,
    // and its count stays at 2, the pool's and the first parent's, so a refused call takes no
    // reference either.
    second->addChild(child, 2);
    first->addChild(first);
    first->addChild(nullptr);
    // The tree would hold itself and never be freed.
    grandchild->addChild(first);

    EXPECT_EQ(child->getParent(), first);
    EXPECT_EQ(child->getTag(), 1);
    EXPECT_EQ(child->getReferenceCount(), 2u);
    EXPECT_TRUE(second->getChildren().empty());
    EXPECT_EQ(first->getChildren().size(), 1u);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_TRUE(grandchild->getChildren().empty());
}

TEST_F(NodeTest, RemoveAllChildrenReleasesAndCleansEveryChild)
{
    int destroyed = 0, runs = 0;
    engine::Node* root = engine::Node::create();
    root->retain();
    for (int i = 0; i < 3; ++i) {
        CountedNode* child = CountedNode::create(&destroyed);
        root->addChild(child);
        child->schedule([&](float) { ++runs; });
    }
    engine::Node* kept = root->getChildren()[1];
    // Index 1 is the middle child. Holding it means that only two of the three are destroyed by
    // the removal.
    kept->retain();
    Drain();

    root->removeAllChildren();

    EXPECT_TRUE(root->getChildren().empty());
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(kept->getParent(), nullptr);
    // Destroyed nodes lose their callbacks in any case; `kept` is still alive, so a count of zero
    // shows that the removal itself unscheduled them.
    EXPECT_EQ(TheScheduler()->getScheduledCount(), 0u);
    TheScheduler()->update(1);
    EXPECT_EQ(runs, 0);
    kept->release();
    root->release();
}

TEST_F(NodeTest, RemovalWithCleanupUnschedulesTheWholeSubtree)
{
    struct Case {
        const char* name;
        bool cleanup;
    };
    for (const Case& c : { Case { "with cleanup", true }, Case { "without cleanup", false } }) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> runs;
        engine::Node* root = engine::Node::create();
        engine::Node* child = engine::Node::create();
        engine::Node* grandchild = engine::Node::create();
        root->addChild(child);
        child->addChild(grandchild);
        root->schedule([&](float) { runs.push_back("root"); });
        child->schedule([&](float) { runs.push_back("child"); });
        grandchild->schedule([&](float) { runs.push_back("grandchild"); });
        child->retain();

        // Without cleanup the detached subtree stays scheduled, so one tick still runs all three
        // callbacks, in the order they were scheduled. With cleanup only the root's is left, as
        // the grandchild is cleaned along with the child.
        root->removeChild(child, c.cleanup);
        TheScheduler()->update(1);

        if (c.cleanup) {
            EXPECT_EQ(runs, (std::vector<std::string> { "root" }));
            EXPECT_EQ(TheScheduler()->getScheduledCount(child), 0u);
            EXPECT_EQ(TheScheduler()->getScheduledCount(grandchild), 0u);
        } else {
            EXPECT_EQ(runs, (std::vector<std::string> { "root", "child", "grandchild" }));
        }
        // The callbacks write to this pass's `runs`, so the nodes have to be destroyed before the
        // pass ends.
        child->release();
        Drain();
        // Destroyed nodes take their callbacks with them.
        EXPECT_EQ(TheScheduler()->getScheduledCount(), 0u);
        // The next case then starts with a new director and scheduler.
        engine::Director::destroyInstance();
    }
}

TEST_F(NodeTest, PauseStopsOnlyTheNodesOwnCallbacks)
{
    int parentRuns = 0, childRuns = 0, lateRuns = 0;
    engine::Node* parent = engine::Node::create();
    engine::Node* child = engine::Node::create();
    parent->addChild(child);
    parent->schedule([&](float) { ++parentRuns; });
    child->schedule([&](float) { ++childRuns; });

    parent->pause();
    // Scheduled while paused: it waits for the resume too.
    parent->schedule([&](float) { ++lateRuns; });
    TheScheduler()->update(1);
    TheScheduler()->update(1);
    EXPECT_EQ(parentRuns, 0);
    EXPECT_EQ(lateRuns, 0);
    EXPECT_EQ(childRuns, 2);
    EXPECT_TRUE(TheScheduler()->isTargetPaused(parent));

    // Ticks missed during the pause are not made up: after two paused updates and one more, the
    // parent's callbacks have run once each and the child's three times.
    parent->resume();
    TheScheduler()->update(1);
    EXPECT_EQ(parentRuns, 1);
    EXPECT_EQ(lateRuns, 1);
    EXPECT_EQ(childRuns, 3);
}

TEST_F(NodeTest, UnscheduleStopsOneCallback)
{
    int kept = 0, stopped = 0;
    engine::Node* node = engine::Node::create();
    node->schedule([&](float) { ++kept; });
    const int id = node->schedule([&](float) { ++stopped; });
    // An empty callback is refused with 0 and is not counted, so the node still has two.
    EXPECT_EQ(node->schedule(engine::Scheduler::Callback()), 0);
    EXPECT_EQ(TheScheduler()->getScheduledCount(node), 2u);

    node->unschedule(id);
    TheScheduler()->update(1);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(stopped, 0);
}

TEST_F(NodeTest, ADestroyedNodesCallbacksNeverRunAgain)
{
    int destroyed = 0;
    std::vector<int> tags;
    CountedNode* node = CountedNode::create(&destroyed);
    node->setTag(5);
    // Reads the node: a call after its destruction reads freed memory.
    node->schedule([node, &tags](float) { tags.push_back(node->getTag()); });
    TheScheduler()->update(1);

    // Scheduling took no reference to the node. The pool's was the only one, so this drain
    // destroys it although a callback is still scheduled.
    Drain();
    ASSERT_EQ(destroyed, 1);
    EXPECT_EQ(TheScheduler()->getScheduledCount(), 0u);
    TheScheduler()->update(1);
    EXPECT_EQ(tags, (std::vector<int> { 5 }));
}

TEST_F(NodeTest, ACallbackMayRemoveItsOwnNodeDuringATick)
{
    int destroyed = 0;
    std::vector<std::string> runs;
    engine::Scene* scene = engine::Scene::create();
    CountedNode* doomed = CountedNode::create(&destroyed);
    engine::Node* survivor = engine::Node::create();
    scene->addChild(doomed);
    scene->addChild(survivor);
    scene->retain();
    Drain();

    // The callback captures a share of this value, and the weak pointer tells when the callback
    // object itself has been freed.
    auto owned = std::make_shared<int>(0);
    std::weak_ptr<int> ownedByCallback = owned;
    doomed->schedule([doomed, owned, &runs](float) {
        runs.push_back("doomed");
        // This drops the last reference to the node while its own callback is still running, so
        // neither the lambda nor anything after it may touch `doomed` again. The scheduler has to
        // keep the running callback's captures alive until it returns.
        doomed->removeFromParent();
    });
    // Leaves the callback as the only owner of the value.
    owned.reset();
    // Due in the same tick, but its node is gone by the time its turn comes, so it must not run.
    doomed->schedule([&](float) { runs.push_back("doomed later"); });
    survivor->schedule([&](float) { runs.push_back("survivor"); });

    TheScheduler()->update(1);

    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(runs, (std::vector<std::string> { "doomed", "survivor" }));
    EXPECT_TRUE(ownedByCallback.expired());
    EXPECT_EQ(scene->getChildren(), (std::vector<engine::Node*> { survivor }));
    TheScheduler()->update(1);
    // The two entries of the first tick plus one more from `survivor`.
    EXPECT_EQ(runs.size(), 3u);
    scene->release();
}

TEST_F(NodeTest, ChildrenMayBeRemovedWhileTheyAreVisited)
{
    int destroyed = 0;
    engine::Node* root = engine::Node::create();
    CountedNode* first = CountedNode::create(&destroyed);
    CountedNode* second = CountedNode::create(&destroyed);
    CountedNode* third = CountedNode::create(&destroyed);
    root->addChild(first);
    root->addChild(second);
    root->addChild(third);
    root->retain();
    Drain();
    // The first takes itself and the second out as it is drawn.
    first->onVisit = [first, second] {
        // The node's own removal comes last, so the hook reads none of its captures after it.
        second->removeFromParent();
        first->removeFromParent();
    };
    bool secondVisited = false;
    second->onVisit = [&secondVisited] { secondVisited = true; };

    root->visit();

    EXPECT_FALSE(secondVisited);
    EXPECT_EQ(destroyed, 2);
    // The removals move `third` from index 2 to index 0 while the root is walking its children; it
    // must be neither skipped nor visited twice.
    EXPECT_EQ(third->getVisitCount(), 1u);
    EXPECT_EQ(root->getChildren(), (std::vector<engine::Node*> { third }));
    root->release();
}

TEST_F(NodeTest, ChildrenMayBeRemovedWhileTheSubtreeIsCleanedUp)
{
    int destroyed = 0, runs = 0;
    engine::Node* root = engine::Node::create();
    engine::Node* parent = engine::Node::create();
    engine::Node* first = engine::Node::create();
    CountedNode* second = CountedNode::create(&destroyed);
    root->addChild(parent);
    parent->addChild(first);
    parent->addChild(second);
    second->schedule([&](float) { ++runs; });
    root->retain();
    Drain();
    // Destroying the first's callback takes the second out of the parent.
    auto owned = std::shared_ptr<int>(new int(0), [second](int* value) {
        // Runs when the last share of the value goes away, which is when the callback that
        // captured it is destroyed.
        delete value;
        second->removeFromParent();
    });
    first->schedule([owned](float) {});
    // Now only the scheduled callback owns the value, so unscheduling `first` runs the deleter.
    // That takes `second` out of `parent` while the cleanup is still working through the children.
    owned.reset();

    root->removeChild(parent);

    EXPECT_EQ(destroyed, 1);
    // `second` left the parent in the middle of the cleanup, and its callback has to be gone all
    // the same.
    EXPECT_EQ(TheScheduler()->getScheduledCount(), 0u);
    TheScheduler()->update(1);
    EXPECT_EQ(runs, 0);
    root->release();
}

TEST_F(NodeTest, AChildsDestructionMayTouchItsSiblings)
{
    int destroyed = 0;
    engine::Node* root = engine::Node::create();
    CountedNode* first = CountedNode::create(&destroyed);
    CountedNode* second = CountedNode::create(&destroyed);
    root->addChild(first);
    root->addChild(second);
    root->retain();
    // Keeps `second` alive until the hook releases it, whichever child the parent lets go of
    // first.
    second->retain();
    Drain();
    first->onDestroy = [second] {
        // The dying parent has let go of every child already.
        EXPECT_EQ(second->getParent(), nullptr);
        // Has no effect, since the parent is already cleared; it must not reach back into the node
        // being destroyed.
        second->removeFromParent();
        second->release();
    };

    root->release();

    EXPECT_EQ(destroyed, 2);
}

TEST_F(NodeTest, DestroyingANodeMakesNoDirector)
{
    engine::Node::create();
    Drain();
    EXPECT_FALSE(engine::Director::hasInstance());
    engine::Node* root = engine::Node::create();
    root->addChild(engine::Node::create());
    // Removal cleans up by default, so it has to cope with there being no scheduler instead of
    // creating a director to ask for one.
    root->removeAllChildren();
    EXPECT_FALSE(engine::Director::hasInstance());
}
