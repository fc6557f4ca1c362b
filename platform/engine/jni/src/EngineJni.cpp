// The engine's Java bridge: the static natives of com/velmora/engine/EngineNative
// through which the host pushes its device values and drives the renderer.
// All of them run on the host's GL thread.

#include "engine/AppFactory.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/HostValues.h"

#include <jni.h>
#include <string>

namespace {

// The application the renderer made; it lives as long as the process.
engine::Application* s_app = nullptr;

// A copy of a Java text; null (or a text the VM cannot hand out) reads as "".
std::string ReadText(JNIEnv* env, jstring text)
{
    if (!env || !text)
        return std::string();
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) {
        env->ExceptionClear();
        return std::string();
    }
    std::string copy(chars);
    env->ReleaseStringUTFChars(text, chars);
    return copy;
}

} // namespace

extern "C" {

// A GL context re-created while the application runs keeps the view it has.
JNIEXPORT void JNICALL Java_com_velmora_engine_EngineNative_nativeInit(
    JNIEnv*, jclass, jint width, jint height)
{
    engine::Director* director = engine::Director::getInstance();
    if (director->getOpenGLView())
        return;
    auto* view = new engine::GLView("QoRuntime");
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    delete s_app;
    s_app = CreateGameApplication(view);
    if (s_app)
        s_app->run();
    else
        delete view;
}

JNIEXPORT void JNICALL Java_com_velmora_engine_EngineNative_nativeRender(JNIEnv*, jclass)
{
    if (s_app)
        RunGameApplicationFrame(s_app);
}

JNIEXPORT void JNICALL Java_com_velmora_engine_EngineNative_nativeOnPause(JNIEnv*, jclass)
{
    if (engine::Application* app = engine::Application::getInstance())
        app->applicationDidEnterBackground();
}

// A resume before the renderer made its view has nothing to resume.
JNIEXPORT void JNICALL Java_com_velmora_engine_EngineNative_nativeOnResume(JNIEnv*, jclass)
{
    if (!engine::Director::hasInstance() || !engine::Director::getInstance()->getOpenGLView())
        return;
    if (engine::Application* app = engine::Application::getInstance())
        app->applicationWillEnterForeground();
}

JNIEXPORT void JNICALL Java_com_velmora_engine_EngineNative_nativeSetExternalAssetPath(
    JNIEnv* env, jclass, jstring path)
{
    engine::GetHostValues().externalAssetPath = ReadText(env, path);
}

JNIEXPORT void JNICALL Java_com_velmora_engine_EngineNative_nativeSetExternalDocPath(
    JNIEnv* env, jclass, jstring path)
{
    engine::GetHostValues().externalDocPath = ReadText(env, path);
}

JNIEXPORT void JNICALL Java_com_velmora_engine_EngineNative_nativeSetExternalOperatorPath(
    JNIEnv* env, jclass, jstring path)
{
    engine::GetHostValues().externalOperatorPath = ReadText(env, path);
}

JNIEXPORT void JNICALL Java_com_velmora_engine_EngineNative_nativeSetPackageName(
    JNIEnv* env, jclass, jstring name)
{
    engine::GetHostValues().packageName = ReadText(env, name);
}

JNIEXPORT void JNICALL Java_com_velmora_engine_EngineNative_nativeSetPackageVersion(
    JNIEnv*, jclass, jint version)
{
    engine::GetHostValues().packageVersion = version;
}

JNIEXPORT void JNICALL Java_com_velmora_engine_EngineNative_nativeSetPackageVersionName(
    JNIEnv* env, jclass, jstring name)
{
    engine::GetHostValues().packageVersionName = ReadText(env, name);
}

JNIEXPORT void JNICALL Java_com_velmora_engine_EngineNative_nativeSetDeviceId(
    JNIEnv* env, jclass, jstring id, jstring name)
{
    engine::HostValues& values = engine::GetHostValues();
    values.deviceId = ReadText(env, id);
    values.deviceName = ReadText(env, name);
}

} // extern "C"
