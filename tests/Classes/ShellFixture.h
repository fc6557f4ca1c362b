#pragma once
// A launched application on the engine stand-in, with the clock in the test's hands.

#include "AppShell.h"
#include "TempDir.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The renderer's initialisation entry: a sized view, then the launch.
    bool Launch();
    // The clock TimeGetTime answers from now on.
    static void SetClock(uint32_t ms);

    struct Frame {
        bool bProcessed; // a process step ran (the process tick moved)
        bool bDrawn; // the frame step reported a draw
    };
    // One host frame at `ms`.
    Frame FrameAt(uint32_t ms);
    // `count` host frames at first, first + step, ... (the clock wraps as the
    // real one does); the times at which a process step ran and a frame was drawn.
    void RunFrames(uint32_t first, uint32_t step, uint32_t count, std::vector<uint32_t>& processed,
        std::vector<uint32_t>& drawn);

    std::string Doc(const std::string& relative = "") const { return m_dir / ("doc/" + relative); }

    TempDir m_dir;
    std::unique_ptr<AppShell> m_app;
};
