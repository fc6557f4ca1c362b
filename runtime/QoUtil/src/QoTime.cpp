#include "QoTime.h"

#include <atomic>
#include <sys/time.h>

namespace {

long long WallSeconds()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<long long>(now.tv_sec);
}

// Held in a function so a caller from another file's static initialiser still
// finds the origin set; the namespace-scope copy below takes it at load.
long long OriginSeconds()
{
    static const long long origin = WallSeconds();
    return origin;
}

[[maybe_unused]] const long long g_originAtLoad = OriginSeconds();

std::atomic<QoTimeSource> g_timeSource { nullptr };

} // namespace

uint32_t TimeGetTime()
{
    if (QoTimeSource source = g_timeSource.load(std::memory_order_acquire))
        return source();
    struct timeval now;
    gettimeofday(&now, nullptr);
    // The origin's microseconds are not subtracted: within each second the
    // clock's milliseconds follow the wall clock's.
    const long long elapsed = static_cast<long long>(now.tv_sec) - OriginSeconds();
    return static_cast<uint32_t>(elapsed * 1000 + now.tv_usec / 1000);
}

void QoSetTimeSource(QoTimeSource source)
{
    g_timeSource.store(source, std::memory_order_release);
}
