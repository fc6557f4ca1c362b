#pragma once
// Scene graph nodes: reference-counted, a parent retains its children. A node
// schedules its per-frame callbacks on the director's scheduler with itself as
// target, so pausing the node pauses them and its cleanup (on removal from its
// parent, or its destruction) unschedules them.

#include "engine/Ref.h"
#include "engine/Scheduler.h"

#include <cstdint>
#include <vector>

namespace engine {

class Node : public Ref {
public:
    // A new node, autoreleased.
    static Node* create();

    // Retains `child` and makes this node its parent. Ignored for null, this
    // node itself, one of its ancestors (the tree would hold itself), or a node
    // that already has a parent.
    void addChild(Node* child, int tag = -1);
    // Takes `child` out of the children and releases it; with `cleanup` its
    // callbacks and those of its subtree are unscheduled first. Not a child:
    // nothing happens.
    void removeChild(Node* child, bool cleanup = true);
    // removeChild(this, true) on the parent; without a parent nothing happens.
    // May destroy this node (when the parent held the last reference).
    void removeFromParent();
    // removeChild(child, true) for every child.
    void removeAllChildren();
    Node* getChildByTag(int tag) const;
    const std::vector<Node*>& getChildren() const { return m_children; }
    Node* getParent() const { return m_parent; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // `callback` every frame, with this node as its target; answers the id
    // (0 for an empty callback).
    int schedule(Scheduler::Callback callback);
    void unschedule(int id);
    // Pauses or resumes this node's callbacks (not its children's).
    void pause();
    void resume();
    // Unschedules this node's callbacks and those of its whole subtree (and
    // forgets their pauses).
    virtual void cleanup();

    // Draws this node and its children (depth first); counts the visit.
    virtual void visit();
    uint64_t getVisitCount() const { return m_visits; }

protected:
    Node() = default;
    // Unschedules the node's callbacks, then releases its children.
    ~Node() override;

private:
    Node* m_parent = nullptr;
    std::vector<Node*> m_children;
    int m_tag = -1;
    uint64_t m_visits = 0;
};

class Scene : public Node {
public:
    // A new scene, autoreleased.
    static Scene* create();

protected:
    Scene() = default;
};

} // namespace engine
