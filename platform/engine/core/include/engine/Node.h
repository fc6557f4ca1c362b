#pragma once
// Scene graph nodes of the engine stand-in: children, tags and visits.

#include <cstdint>
#include <vector>

namespace engine {

class Node {
public:
    Node() = default;
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Takes ownership of `child` (deleted with this node).
    void addChild(Node* child, int tag = -1);
    Node* getChildByTag(int tag) const;
    const std::vector<Node*>& getChildren() const { return m_children; }
    Node* getParent() const { return m_parent; }
    int getTag() const { return m_tag; }

    // Draws this node and its children (depth first); counts the visit.
    virtual void visit();
    uint64_t getVisitCount() const { return m_visits; }

private:
    Node* m_parent = nullptr;
    std::vector<Node*> m_children;
    int m_tag = -1;
    uint64_t m_visits = 0;
};

class Scene : public Node {
public:
    static Scene* create() { return new Scene(); }
};

} // namespace engine
