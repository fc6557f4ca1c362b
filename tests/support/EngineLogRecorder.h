#pragma once
// Installs a recording hook as the engine's log hook while it lives and puts
// the previous hook back afterwards. Safe from any thread (the engine's
// loader threads log); one recorder at a time.

#include <engine/Log.h>
#include <mutex>
#include <string>
#include <vector>

class EngineLogRecorder {
public:
    struct Call {
        std::string format; // the format the engine handed to the hook
        std::string text; // what the hook formats from it
    };

    EngineLogRecorder();
    ~EngineLogRecorder();
    EngineLogRecorder(const EngineLogRecorder&) = delete;
    EngineLogRecorder& operator=(const EngineLogRecorder&) = delete;

    std::vector<Call> Calls() const;
    // The formatted texts, in order.
    std::vector<std::string> Lines() const;
    // How many texts equal `line`.
    size_t Count(const std::string& line) const;

private:
    static int Hook(const char* format, ...) __attribute__((format(printf, 1, 2)));

    engine::LogHook m_previous;
    mutable std::mutex m_mutex; // guards m_calls
    std::vector<Call> m_calls;
};
