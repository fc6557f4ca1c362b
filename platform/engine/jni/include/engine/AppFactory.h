#pragma once
// What the engine's Java bridge needs of the game: its application object and
// its frame step. Both are defined by the game, not by the engine.

namespace engine {
class Application;
class GLView;
} // namespace engine

// A new application that owns `pView` (already sized to the surface) until its
// launch hands the view to the director.
engine::Application* CreateGameApplication(engine::GLView* pView);

// One rendered frame of an application made by CreateGameApplication.
void RunGameApplicationFrame(engine::Application* pApp);
