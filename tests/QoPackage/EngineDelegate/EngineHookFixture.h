#pragma once
// Every engine hook test starts and ends with the engine as a fresh process
// has it: no file or sprite hook, notifications on, none recorded, no
// director (so no cached textures or frames), no CEngineDelegate.

#include <gtest/gtest.h>

class EngineHookFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void ResetEngine();
};
