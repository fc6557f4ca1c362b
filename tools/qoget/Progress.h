#pragma once
// A download's progress on standard error: a bar redrawn in place on a
// terminal, plain lines (at most two a second) when the output is kept.

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace qoget {

class Progress {
public:
    using Clock = std::chrono::steady_clock;

    // `terminal` chooses the bar; `startBytes` is what the file held before
    // this download, left out of the rate.
    Progress(std::FILE* out, bool terminal, int64_t startBytes);

    // The bytes of the file present so far and its complete size (0 while
    // unknown); shown when the last drawing is old enough.
    void Update(int64_t received, int64_t total);
    // Draws the last values once more and ends the bar's line; nothing when
    // nothing was shown.
    void Finish();

private:
    void Draw();

    std::FILE* m_out;
    bool m_terminal;
    int64_t m_startBytes;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw;
    bool m_drawn = false;
    bool m_changed = false;
    int64_t m_received = 0;
    int64_t m_total = 0;
};

} // namespace qoget
