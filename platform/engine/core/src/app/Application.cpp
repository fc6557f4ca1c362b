#include "engine/Application.h"

namespace engine {

namespace {

Application* s_current = nullptr;

} // namespace

Application::Application()
{
    s_current = this;
}

Application::~Application()
{
    // A newer application may have taken over; only the current one clears.
    if (s_current == this)
        s_current = nullptr;
}

Application* Application::getInstance()
{
    return s_current;
}

bool Application::run()
{
    return applicationDidFinishLaunching();
}

} // namespace engine
