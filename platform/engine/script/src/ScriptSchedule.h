#pragma once
// One script update: the handler a node's schedule calls on every tick. The
// scheduler's callback object owns it, so it goes when the schedule goes (the
// scheduler destroys callback objects once no tick runs them) and then gives
// its handler back to the engine. Game thread only.

namespace engine {

class LuaEngine;
class Node;

class ScriptSchedule {
public:
    ScriptSchedule(LuaEngine* engine, int handler, const Node* target);
    // Removes the handler and takes itself off its engine's list, unless the
    // engine let it go.
    ~ScriptSchedule();
    ScriptSchedule(const ScriptSchedule&) = delete;
    ScriptSchedule& operator=(const ScriptSchedule&) = delete;

    // Calls the handler with `dt`; nothing once detached.
    void run(float dt);
    // The engine closes: from now on the schedule calls nothing and touches
    // no engine.
    void detach() { m_engine = nullptr; }

    void setId(int id) { m_id = id; }
    int getId() const { return m_id; }
    const Node* getTarget() const { return m_target; }

private:
    LuaEngine* m_engine;
    const int m_handler;
    const Node* const m_target;
    int m_id = 0;
};

} // namespace engine
