#include "engine/Node.h"

namespace engine {

Node::~Node()
{
    for (Node* child : m_children)
        delete child;
}

void Node::addChild(Node* child, int tag)
{
    // A node has one owner: adopting a node that already has a parent (or this
    // node itself) would delete it twice.
    if (!child || child == this || child->m_parent)
        return;
    child->m_parent = this;
    child->m_tag = tag;
    m_children.push_back(child);
}

Node* Node::getChildByTag(int tag) const
{
    for (Node* child : m_children) {
        if (child->m_tag == tag)
            return child;
    }
    return nullptr;
}

void Node::visit()
{
    ++m_visits;
    for (Node* child : m_children)
        child->visit();
}

} // namespace engine
