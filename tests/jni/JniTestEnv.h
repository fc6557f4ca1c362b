#pragma once
// The one Java VM of the JNI test program, with the host's classes (and the
// recording SDK) on its class path, and the runtime booted once through the
// engine's Java bridge on a small resource folder whose HostAdapter records
// every script callback. Tests drive the runtime through the Java natives and
// observe the Java host through the recorder, the scripts through their
// recorded calls.

#include <gtest/gtest.h>
#include <jni.h>
#include <string>
#include <vector>

namespace jnitest {

// The test thread's environment (the VM was created on it).
JNIEnv* Env();

// A new local reference to a Java string holding UTF-16 text.
jstring JavaText(const std::u16string& text);

// Calls a static void method found by class, name and signature. A missing
// method or a Java exception fails the test (the exception is cleared).
void CallStatic(const char* szClass, const char* szMethod, const char* szSignature, ...);

// The host calls the recorder saw since the last take, e.g. doLogin("abc").
std::vector<std::string> TakeHostCalls();
void HostThrowsOnNextCall();

// Puts the host's own simulated SDK in the recorder's place, and back.
void UseSimulatedSdk();
void UseRecorder();
// HostReplies.drain(): the SDK answers run; how many ran.
int DrainHostReplies();

// Messages the VM printed since the last take (-Xcheck:jni warnings among them).
std::string TakeVmMessages();

// One host frame that runs one process step (the runtime clock moves 16 ms).
void Step();

// The script callbacks recorded since the last take, e.g. OnLogin(0, "abc");
// texts are the raw bytes the script received.
std::vector<std::string> TakeScriptCalls();
// What the first process step after the boot called in the scripts.
const std::vector<std::string>& FirstStepCalls();
// How many times "OnProcess" ran.
int ProcessSteps();

// Runs a Lua chunk in the scripts' own state (the booted Lua host's, with the
// script API and the call recorder): "" when it ran, else the error text.
std::string RunScript(const std::string& source);

// The folders of the booted runtime.
const std::string& ResFolder();
const std::string& DocFolder();
std::string OperatorFolder();

// The device values the boot pushed.
extern const char* const kPackageName;
extern const int kPackageVersion;
extern const char* const kVersionName;
extern const char* const kDeviceId;
extern const char* const kDeviceName;
extern const int kWidth;
extern const int kHeight;

// Base of every test: a local-reference frame for the test's Java objects,
// and afterwards no pending exception and no complaint of -Xcheck:jni.
// Starts with nothing recorded.
class JniTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A test whose host answers through the simulated SDK; the recorder comes
// back afterwards.
class SimulatedSdkTest : public JniTest {
protected:
    void SetUp() override
    {
        JniTest::SetUp();
        UseSimulatedSdk();
    }
    void TearDown() override
    {
        UseRecorder();
        JniTest::TearDown();
    }
};

} // namespace jnitest
