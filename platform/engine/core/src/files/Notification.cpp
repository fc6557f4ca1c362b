#include "engine/Notification.h"

#include <mutex>
#include <utility>

namespace engine {

namespace {

// Loader threads report failed reads while the host may be reading the
// record, so every access holds the lock.
std::mutex& RecordLock()
{
    static std::mutex s_lock;
    return s_lock;
}

std::vector<Notification>& Record()
{
    static std::vector<Notification> s_record;
    return s_record;
}

} // namespace

void ShowNotification(const std::string& title, const std::string& message)
{
    std::lock_guard<std::mutex> hold(RecordLock());
    Record().push_back(Notification { title, message });
}

std::vector<Notification> TakeNotifications()
{
    std::vector<Notification> taken;
    std::lock_guard<std::mutex> hold(RecordLock());
    taken.swap(Record());
    return taken;
}

} // namespace engine
