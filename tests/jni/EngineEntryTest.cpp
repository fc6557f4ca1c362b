// The engine's Java bridge, called through the VM: the device values the boot
// pushed, the renderer's entries (a second start returns at once), frames,
// pause and resume.

#include "EnvRoot.h"
#include "GameSystem/VariableSystem.h"
#include "JniTestEnv.h"
#include "LogCapture.h"

#include <engine/AudioJni.h>
#include <engine/Director.h>
#include <engine/GLView.h>
#include <engine/HostValues.h>
#include <engine/JniHelper.h>

namespace jnitest {
namespace {

using Calls = std::vector<std::string>;

// JNI's slash form of the class name, as FindClass takes it.
const char kEngine[] = "com/velmora/engine/EngineNative";

using EngineEntry = JniTest;

// The VM loaded the very library this program links: its load hook handed
// the VM to the one copy of the engine's bridge and of the audio hook.
TEST_F(EngineEntry, TheLibraryLoadHandedTheVmOver)
{
    JavaVM* vm = nullptr;
    // The VM is asked for through the test's own JNIEnv, so both comparisons below are against the
    // VM the test itself runs on.
    ASSERT_EQ(JNI_OK, Env()->GetJavaVM(&vm));
    EXPECT_EQ(vm, engine::JniHelper::getJavaVM());
    EXPECT_EQ(vm, engine::AudioJavaVM());
}

TEST_F(EngineEntry, TheBootTookThePushedDeviceValues)
{
    // JniEnvironment pushed these before nativeInit. They are checked twice: here as the bridge
    // stored them, below as the boot copied them into the variable system and CEnvRoot.
    const engine::HostValues& host = engine::GetHostValues();
    EXPECT_EQ(ResFolder(), host.externalAssetPath);
    EXPECT_EQ(DocFolder(), host.externalDocPath);
    EXPECT_EQ(OperatorFolder(), host.externalOperatorPath);
    EXPECT_EQ(kPackageName, host.packageName);
    EXPECT_EQ(kPackageVersion, host.packageVersion);
    EXPECT_EQ(kVersionName, host.packageVersionName);
    EXPECT_EQ(kDeviceId, host.deviceId);
    EXPECT_EQ(kDeviceName, host.deviceName);

    CVariableSystem* vars = CVariableSystem::GetSingleton();
    ASSERT_NE(nullptr, vars);
    EXPECT_EQ(ResFolder(), vars->GetSysVariable(CVariableSystem::GV_RESPATH));
    EXPECT_EQ(DocFolder(), vars->GetSysVariable(CVariableSystem::GV_DOCPATH));
    EXPECT_EQ(OperatorFolder(), vars->GetSysVariable(CVariableSystem::GV_OPERATORPATH));
    EXPECT_EQ(kPackageName, vars->GetSysVariable(CVariableSystem::GV_PKG_IDENTIFIER));
    // System variables are compared as text, so package version 7 is expected as "7".
    EXPECT_EQ(std::to_string(kPackageVersion), vars->GetSysVariable(CVariableSystem::GV_VERSION));
    EXPECT_EQ(kDeviceName, vars->GetSysVariable(CVariableSystem::GV_DEVICE_NAME));
    CEnvRoot* root = CEnvRoot::GetSingleton();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(kDeviceId, root->GetUniqueId());
    EXPECT_EQ(kVersionName, root->GetVersionName());
}

TEST_F(EngineEntry, TheFirstStepStartedTheScriptsWithTheDeviceId)
{
    // The first step ran in JniEnvironment::SetUp, and JniTest::SetUp discards recorded script
    // calls before a test, so the saved copy is compared, not TakeScriptCalls().
    EXPECT_EQ((Calls { "OnSysStartup()", std::string("OnDeviceToken(1, \"") + kDeviceId + "\")" }),
        FirstStepCalls());
}

TEST_F(EngineEntry, ASecondRendererStartKeepsTheRunningApplication)
{
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    ASSERT_NE(nullptr, view);
    LogCapture log;
    // 100 x 200 differs from the 720 x 1280 of the first start, so a view that was resized or
    // replaced would fail the size checks below.
    CallStatic(kEngine, "nativeInit", "(II)V", jint(100), jint(200));
    EXPECT_EQ(view, engine::Director::getInstance()->getOpenGLView());
    EXPECT_EQ(float(kWidth), view->getFrameSize().width);
    EXPECT_EQ(float(kHeight), view->getFrameSize().height);
    // A launch logs this line while it boots, so its absence shows that nativeInit did not boot
    // again.
    EXPECT_FALSE(log.Contains("EnvAdapter CreateInstance beg"));
    const int steps = ProcessSteps();
    Step();
    EXPECT_EQ(steps + 1, ProcessSteps());
    // A restarted script host would have recorded a second OnSysStartup here.
    EXPECT_EQ(Calls {}, TakeScriptCalls());
}

TEST_F(EngineEntry, EachRenderedFrameRunsOneProcessStep)
{
    const int steps = ProcessSteps();
    // ProcessSteps answers -1 without a Lua host and 0 before the first OnProcess, so this makes
    // sure that the differences below are measured on running scripts.
    ASSERT_GT(steps, 0);
    const uint64_t frames = engine::Director::getInstance()->getTotalFrames();
    for (int i = 0; i < 3; ++i)
        Step();
    // Three steps move the clock by 48 ms, which is three process steps of 16 ms, so both counters
    // must grow by exactly 3.
    EXPECT_EQ(steps + 3, ProcessSteps());
    EXPECT_EQ(frames + 3, engine::Director::getInstance()->getTotalFrames());
}

TEST_F(EngineEntry, PauseAndResumeReachTheScriptsOnTheNextStep)
{
    engine::Director* director = engine::Director::getInstance();
    CallStatic(kEngine, "nativeOnPause", "()V");
    // The director pauses within the call itself, while the scripts hear of it from the step that
    // follows.
    EXPECT_TRUE(director->isPaused());
    // Rendering still runs a process step while the director is paused; without it the event would
    // not reach the scripts before the resume.
    Step();
    EXPECT_EQ(Calls { "OnEnterBackground()" }, TakeScriptCalls());
    CallStatic(kEngine, "nativeOnResume", "()V");
    EXPECT_FALSE(director->isPaused());
    Step();
    EXPECT_EQ(Calls { "OnEnterForeground()" }, TakeScriptCalls());
}

} // namespace
} // namespace jnitest
