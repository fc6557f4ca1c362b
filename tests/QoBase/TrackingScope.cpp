/*
 * Switches leak tracking through the tracker's global instance, which must exist from construction
 * until the scope has ended.
 */
#include "TrackingScope.h"

#include "IQoMemery.h"
#include "LogCapture.h"

TrackingScope::TrackingScope()
{
    IQoMemery::GetInstance()->EnableDumpMemeryLeak(true);
}

TrackingScope::~TrackingScope()
{
    IQoMemery::GetInstance()->EnableDumpMemeryLeak(false);
}

std::vector<std::string> TrackingScope::Report() const
{
    LogCapture log;
    IQoMemery::GetInstance()->ReportLeaks();
    return log.Lines();
}
