#include "LeakScope.h"

#include "IQoMemery.h"
#include "LogCapture.h"

namespace {

const std::string kLeakLine = "Memery Leak:";
const std::string kInFile = " in file ";

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

LeakScope::LeakScope()
{
    IQoMemery::GetInstance()->EnableDumpMemeryLeak(true);
}

LeakScope::~LeakScope()
{
    IQoMemery::GetInstance()->EnableDumpMemeryLeak(false);
}

std::vector<std::string> LeakScope::Report() const
{
    LogCapture log;
    IQoMemery::GetInstance()->ReportLeaks();
    return log.Lines();
}

std::vector<std::string> LeakScope::LiveBlocks() const
{
    std::vector<std::string> blocks;
    for (const std::string& line : Report()) {
        if (line.compare(0, kLeakLine.size(), kLeakLine) == 0)
            blocks.push_back(line);
    }
    return blocks;
}

size_t LeakScope::LiveFrom(const std::string& path) const
{
    size_t count = 0;
    for (const std::string& line : LiveBlocks())
        count += EndsWith(line, kInFile + path + ".");
    return count;
}

size_t LeakScope::LiveUnder(const std::string& prefix) const
{
    size_t count = 0;
    for (const std::string& line : LiveBlocks())
        count += line.find(kInFile + prefix) != std::string::npos;
    return count;
}
