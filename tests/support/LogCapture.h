#pragma once
// Collects what WriteLog writes while it lives. Starts with an empty ring, so
// a line logged by an earlier test is not dropped as a repeat.

#include <mutex>
#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const;
    // Whether some line equals `line` exactly.
    bool Has(const std::string& line) const;
    // Whether some line contains `part`.
    bool Contains(const std::string& part) const;
    void Clear();

private:
    static void Collect(const char* message, void* context);
    mutable std::mutex m_mutex; // guards m_lines: worker threads log as well
    std::vector<std::string> m_lines;
};
