/*
 * Checks how engine::Application answers a launch and keeps track of the current instance. A small
 * subclass returns a chosen value from the launch hook and counts the calls, so a test can compare
 * run() with that value. The other test follows getInstance() through the construction and
 * deletion of two applications whose lifetimes overlap.
 */
#include "engine/Application.h"

#include <gtest/gtest.h>

namespace {

class TestApp : public engine::Application {
public:
    explicit TestApp(bool launches)
        : m_launches(launches)
    {
    }
    bool applicationDidFinishLaunching() override
    {
        ++launchCalls;
        return m_launches;
    }
    void applicationDidEnterBackground() override { }
    void applicationWillEnterForeground() override { }

    int launchCalls = 0;

private:
    bool m_launches;
};

} // namespace

TEST(Application, RunAnswersTheLaunch)
{
    for (bool launches : { true, false }) {
        SCOPED_TRACE(launches);
        TestApp app(launches);
        EXPECT_EQ(app.run(), launches);
        EXPECT_EQ(app.launchCalls, 1);
    }
}

TEST(Application, ConstructionRegistersAndDestructionClears)
{
    EXPECT_EQ(engine::Application::getInstance(), nullptr);
    {
        // On the heap so that it can be deleted while the later one is still alive; two locals
        // would be destroyed in reverse order.
        auto* first = new TestApp(true);
        EXPECT_EQ(engine::Application::getInstance(), first);
        TestApp second(true);
        EXPECT_EQ(engine::Application::getInstance(), &second);
        // Destroying an application that is no longer current leaves the
        // current one in place.
        delete first;
        EXPECT_EQ(engine::Application::getInstance(), &second);
    }
    EXPECT_EQ(engine::Application::getInstance(), nullptr);
}
