#pragma once
// Leak tracking on while the scope lives, so a test can ask which tracked
// blocks allocated since are still live and where they were allocated. Needs
// the memory tracker.

#include <cstddef>
#include <string>
#include <vector>

class LeakScope {
public:
    LeakScope();
    ~LeakScope();
    LeakScope(const LeakScope&) = delete;
    LeakScope& operator=(const LeakScope&) = delete;

    // The tracker's whole report (Begin, one line per live block, End); empty
    // when every block allocated inside the scope was released.
    std::vector<std::string> Report() const;
    // Only the report's lines for live blocks.
    std::vector<std::string> LiveBlocks() const;
    // Live blocks allocated in the file `path`, named as the lines name it
    // ("QoUtil/src/StrRes", "include/TSingleton").
    size_t LiveFrom(const std::string& path) const;
    // Live blocks allocated in any file whose path starts with `prefix`
    // ("QoPackage/").
    size_t LiveUnder(const std::string& prefix) const;
};
