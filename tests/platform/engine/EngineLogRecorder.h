#pragma once
// Installs a recording hook as the engine's log hook while it lives and puts
// the previous hook back afterwards.

#include "engine/Log.h"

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

    const std::vector<Call>& Calls() const { return m_calls; }

private:
    static int Hook(const char* format, ...);
    engine::LogHook m_previous;
    std::vector<Call> m_calls;
};
