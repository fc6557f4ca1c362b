// The library's load hook and the game's application for the engine's
// renderer entries.

#include "AppShell.h"

#include <engine/AppFactory.h>
#include <engine/AudioJni.h>
#include <engine/JniHelper.h>
#include <jni.h>

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*)
{
    engine::JniHelper::setJavaVM(vm);
    engine::AudioJniOnLoad(vm);
    return JNI_VERSION_1_4;
}

engine::Application* CreateGameApplication(engine::GLView* pView)
{
    return new AppShell(pView);
}

void RunGameApplicationFrame(engine::Application* pApp)
{
    static_cast<AppShell*>(pApp)->FrameStep(0);
}
