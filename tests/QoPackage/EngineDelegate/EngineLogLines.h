#pragma once
// Records what the engine logs (engine::Log, formatted) while it lives, in
// place of the hook installed before, which it puts back. Safe from any
// thread; one recorder at a time.

#include <engine/Log.h>
#include <mutex>
#include <string>
#include <vector>

class EngineLogLines {
public:
    EngineLogLines();
    ~EngineLogLines();
    EngineLogLines(const EngineLogLines&) = delete;
    EngineLogLines& operator=(const EngineLogLines&) = delete;

    std::vector<std::string> Lines() const;
    // How many lines equal `line`.
    size_t Count(const std::string& line) const;

private:
    static int Hook(const char* format, ...) __attribute__((format(printf, 1, 2)));

    engine::LogHook m_previous;
    mutable std::mutex m_mutex; // guards m_lines: the engine's readers log from their threads
    std::vector<std::string> m_lines;
};
