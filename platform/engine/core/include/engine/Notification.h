#pragma once
// The engine's user notification (a message box on a device). Here each one
// is recorded, so a host or a test can read what the user would have seen.
// Safe from any thread.

#include <string>
#include <vector>

namespace engine {

struct Notification {
    std::string title;
    std::string message;
};

void ShowNotification(const std::string& title, const std::string& message);
// The notifications shown since the last call, oldest first; the record is
// emptied.
std::vector<Notification> TakeNotifications();

} // namespace engine
