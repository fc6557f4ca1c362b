#include "engine/Node.h"

#include "engine/Director.h"

#include <algorithm>

namespace engine {

namespace {

// The children a node has when an iteration starts, each retained until it
// ends: a visit or cleanup that removes children (the running one included)
// then neither frees a node still in use nor shifts the iteration.
class ChildSnapshot {
public:
    explicit ChildSnapshot(const std::vector<Node*>& children)
        : m_children(children)
    {
        for (Node* child : m_children)
            child->retain();
    }
    ~ChildSnapshot()
    {
        for (Node* child : m_children)
            child->release();
    }
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;

    // `action` on each child still under `parent` when its turn comes.
    template <typename Action> void forEachUnder(const Node* parent, Action action) const
    {
        for (Node* child : m_children) {
            if (child->getParent() == parent)
                action(child);
        }
    }

private:
    const std::vector<Node*> m_children;
};

Scheduler* NodeScheduler()
{
    return Director::getInstance()->getScheduler();
}

// Unscheduling needs no new director: without one nothing is scheduled.
void UnscheduleAllFor(const Node* node)
{
    if (Director::hasInstance())
        NodeScheduler()->unscheduleAllForTarget(node);
}

} // namespace

Node* Node::create()
{
    return static_cast<Node*>((new Node())->autorelease());
}

Node::~Node()
{
    UnscheduleAllFor(this);
    // Every child is let go before the first release, so a child's
    // destruction finds neither itself nor a sibling still under this node;
    // children added meanwhile go the same way.
    while (!m_children.empty()) {
        std::vector<Node*> children;
        children.swap(m_children);
        for (Node* child : children)
            child->m_parent = nullptr;
        for (Node* child : children)
            child->release();
    }
}

void Node::addChild(Node* child, int tag)
{
    if (!child || child->m_parent)
        return;
    for (const Node* ancestor = this; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == child)
            return;
    }
    child->retain();
    child->m_parent = this;
    child->m_tag = tag;
    m_children.push_back(child);
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (!child || child->m_parent != this)
        return;
    if (cleanup)
        child->cleanup();
    // Unscheduling destroys callbacks, which may already have taken the child
    // out.
    auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found == m_children.end())
        return;
    m_children.erase(found);
    child->m_parent = nullptr;
    child->release();
}

void Node::removeFromParent()
{
    if (m_parent)
        m_parent->removeChild(this, true);
}

void Node::removeAllChildren()
{
    ChildSnapshot children(m_children);
    children.forEachUnder(this, [this](Node* child) { removeChild(child, true); });
}

Node* Node::getChildByTag(int tag) const
{
    for (Node* child : m_children) {
        if (child->m_tag == tag)
            return child;
    }
    return nullptr;
}

int Node::schedule(Scheduler::Callback callback)
{
    return NodeScheduler()->schedule(std::move(callback), this);
}

void Node::unschedule(int id)
{
    if (Director::hasInstance())
        NodeScheduler()->unschedule(id);
}

void Node::pause()
{
    NodeScheduler()->pauseTarget(this);
}

void Node::resume()
{
    NodeScheduler()->resumeTarget(this);
}

void Node::cleanup()
{
    UnscheduleAllFor(this);
    ChildSnapshot children(m_children);
    children.forEachUnder(this, [](Node* child) { child->cleanup(); });
}

void Node::visit()
{
    ++m_visits;
    if (m_children.empty())
        return;
    ChildSnapshot children(m_children);
    children.forEachUnder(this, [](Node* child) { child->visit(); });
}

Scene* Scene::create()
{
    return static_cast<Scene*>((new Scene())->autorelease());
}

} // namespace engine
