/*
 * Turns a stream of byte counts into a throttled display on a stdio stream. Update stores the
 * newest counts and marks them as changed, and Draw shows them once enough time has passed since
 * the last drawing. Finish draws whatever the throttle still held back. The rate is an average
 * since construction, not a momentary speed.
 */
#include "Progress.h"

#include <string>

namespace qoget {

namespace {

// A bar is cheap to redraw; kept lines are for logs, where fewer is better.
constexpr auto kBarInterval = std::chrono::milliseconds(100);
constexpr auto kLineInterval = std::chrono::milliseconds(500);
constexpr int kBarWidth = 30;

// Divides by 1024 until the value is below 1024 or the unit is GiB: 1536 gives "1.5 KiB", while 5
// TiB stays "5120.0 GiB".
std::string Amount(double bytes)
{
    static const char* const kUnits[] = { "B", "KiB", "MiB", "GiB" };
    int unit = 0;
    while (bytes >= 1024.0 && unit < 3) {
        bytes /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof(text), unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}

} // namespace

Progress::Progress(std::FILE* out, bool terminal, int64_t startBytes)
    : m_out(out)
    , m_terminal(terminal)
    , m_startBytes(startBytes)
    , m_start(Clock::now())
{
}

void Progress::Update(int64_t received, int64_t total)
{
    // The mark stays set until Draw clears it, so a change that falls inside the interval is shown
    // by a later call even when the counts then stand still.
    if (received != m_received || total != m_total)
        m_changed = true;
    m_received = received;
    m_total = total;
    const auto now = Clock::now();
    // The first change is drawn without waiting, as m_lastDraw means nothing until m_drawn is set.
    if (m_changed && (!m_drawn || now - m_lastDraw >= (m_terminal ? kBarInterval : kLineInterval)))
        Draw();
}

void Progress::Finish()
{
    if (!m_drawn)
        return;
    if (m_changed)
        Draw();
    if (m_terminal)
        std::fputc('\n', m_out);
    std::fflush(m_out);
}

void Progress::Draw()
{
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    // With 1000 start bytes, 3000 received after 2 seconds is 1000 B/s. Fewer bytes than at the
    // start would make the rate negative, which is shown as 0.
    const double rate = seconds > 0 ? static_cast<double>(m_received - m_startBytes) / seconds : 0;
    const std::string speed = Amount(rate > 0 ? rate : 0) + "/s";
    if (m_terminal) {
        const double part = m_total > 0 ? static_cast<double>(m_received) / static_cast<double>(m_total) : 0;
        // Adding 0.5 rounds to the nearest cell: 50 of 200 bytes is 7.5 cells and fills 8. The
        // clamp on the next line keeps the count within the bar when more arrives than the total
        // says.
        const int filled = static_cast<int>(part * kBarWidth + 0.5);
        std::string bar(static_cast<size_t>(filled < 0 ? 0 : filled > kBarWidth ? kBarWidth : filled), '#');
        bar.resize(kBarWidth, '.');
        // Trailing blanks wipe what a longer earlier drawing left.
        std::fprintf(m_out, "\r[%s] %s of %s, %s   ", bar.c_str(),
            Amount(static_cast<double>(m_received)).c_str(),
            m_total > 0 ? Amount(static_cast<double>(m_total)).c_str() : "?", speed.c_str());
    } else {
        std::fprintf(m_out, "qoget: %lld of %lld bytes, %s\n", static_cast<long long>(m_received),
            static_cast<long long>(m_total), speed.c_str());
    }
    std::fflush(m_out);
    m_drawn = true;
    m_changed = false;
    m_lastDraw = now;
}

} // namespace qoget
