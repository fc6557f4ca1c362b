#pragma once
// Leak tracking on for one test; the tracker's report then shows which tracked
// blocks are still live and where they were allocated.

#include "IQoMemery.h"
#include "LogCapture.h"

#include <string>
#include <vector>

class TrackedBlocks {
public:
    TrackedBlocks() { IQoMemery::GetInstance()->EnableDumpMemeryLeak(true); }
    ~TrackedBlocks() { IQoMemery::GetInstance()->EnableDumpMemeryLeak(false); }
    TrackedBlocks(const TrackedBlocks&) = delete;
    TrackedBlocks& operator=(const TrackedBlocks&) = delete;

    // The report's leak lines; none when no tracked block is live.
    std::vector<std::string> LiveBlocks() const
    {
        LogCapture log;
        IQoMemery::GetInstance()->ReportLeaks();
        std::vector<std::string> blocks;
        for (const std::string& line : log.Lines()) {
            if (line.rfind("Memery Leak:", 0) == 0)
                blocks.push_back(line);
        }
        return blocks;
    }

    // How many live blocks were allocated in `path` (as the lines name it).
    size_t LiveFrom(const std::string& path) const
    {
        size_t count = 0;
        for (const std::string& line : LiveBlocks())
            count += line.find("in file " + path + ".") != std::string::npos;
        return count;
    }
};
