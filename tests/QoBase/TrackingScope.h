#pragma once
// Switches leak tracking on for a test's scope, so the test can ask which of
// the blocks it allocated since are still live.

#include <string>
#include <vector>

class TrackingScope {
public:
    TrackingScope();
    ~TrackingScope();
    TrackingScope(const TrackingScope&) = delete;
    TrackingScope& operator=(const TrackingScope&) = delete;

    // The tracker's report lines (Begin, one per live block, End); empty when
    // every block allocated inside the scope was released.
    std::vector<std::string> Report() const;
};
