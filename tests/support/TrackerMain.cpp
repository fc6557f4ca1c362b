// Test main for programs whose code allocates through the tracker: the tracker
// exists for the whole run, as it does in the running game.
#include "IQoMemery.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    IQoMemery::CreateInstance("Test");
    const int result = RUN_ALL_TESTS();
    IQoMemery::ReleaseInstance();
    return result;
}
