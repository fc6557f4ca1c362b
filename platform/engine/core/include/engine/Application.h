#pragma once
// The engine's application object; the game derives from it. One at a time.

namespace engine {

class Application {
public:
    Application();
    virtual ~Application();

    // The current application, or null.
    static Application* getInstance();

    // Starts the application: calls applicationDidFinishLaunching and answers it.
    bool run();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

} // namespace engine
