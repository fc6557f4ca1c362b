/*
 * Starts one Java VM for the whole test program, boots the runtime in it through the Java bridge,
 * and gives the tests helpers to call Java, step frames and read back what was recorded.
 * JniEnvironment builds the script package, creates the VM, pushes the device values and runs the
 * first step, in that order. The tests then share that one running application, so JniTest empties
 * the host, script and VM records before each test and frees its local references afterwards. The
 * helpers use the JNIEnv of the thread that created the VM and must be called on that thread.
 */
#include "JniTestEnv.h"

#include "GameScript/QoLua.h"
#include "LuaCallRecorder.h"
#include "QoPackFixture.h"
#include "QoTime.h"
#include "TempDir.h"

#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sstream>

extern "C" {
#include <lua.h>
}

namespace jnitest {

const char* const kPackageName = "com.velmora.jnitest";
const int kPackageVersion = 7;
const char* const kVersionName = "7.1";
const char* const kDeviceId = "device-7";
const char* const kDeviceName = "Pixel Test";
const int kWidth = 720;
const int kHeight = 1280;

namespace {

JavaVM* s_vm = nullptr;
JNIEnv* s_env = nullptr;
TempDir* s_dir = nullptr;
std::string s_res;
std::string s_doc;
// Moved by Step alone, so the runtime's time stands still between steps however long a test takes.
uint32_t s_clockMs = 1000;
// Local references a test may hold; the frame frees them after the test.
const jint kLocalRefs = 64;
// Kept apart because JniTest::SetUp throws away the recorded script calls before a test can read
// them.
std::vector<std::string> s_firstStepCalls;

std::mutex s_vmMessagesMutex; // guards s_vmMessages: the VM may report from any of its threads
std::string s_vmMessages;

uint32_t TestClock()
{
    return s_clockMs;
}

// Stands in for vfprintf in the VM, so that TearDown can search what the VM printed. Text beyond
// 4095 characters is cut, but the result is the full length, as vfprintf would report it. The
// message is also echoed to stderr, where it stays visible if the VM aborts the process.
jint JNICALL CollectVmMessage(FILE*, const char* format, va_list args)
{
    char text[4096];
    const int length = std::vsnprintf(text, sizeof(text), format, args);
    std::fputs(text, stderr);
    std::lock_guard<std::mutex> hold(s_vmMessagesMutex);
    s_vmMessages += text;
    return length;
}

// Records every callback the runtime makes into the scripts; "OnProcess" only counts.
const std::string kHostAdapter = std::string(kLuaCallRecorder) + R"lua(
processSteps = 0
RecordCallsTo({
    "OnSysStartup", "OnSysShutdown", "OnLogin", "OnLogout", "OnKeyboardInput",
    "OnPackageUpdateFinish", "OnAPPItemBuyed", "OnDeviceToken", "StartIndicatorView",
    "StopIndicatorView", "OnServerLst", "OnEnterBackground", "OnEnterForeground",
    "CloseCallboard", "Transmit", "SetFBShareRst", "SetSdkFuncStatus", "OnMemoryLow",
    "OnNetworkStatusChanged", "ChangeGameViewSize", "OnSwitchConsole", "CheckOperate",
})
function OnProcess()
    processSteps = processSteps + 1
end
)lua";

// The scripts go into a package made by qopack, listed in ini/data.ini, as
// the game ships them.
void MakeResources()
{
    // The loose scripts go below src/, outside the resource folder, so the runtime can find them
    // only through script.pak.
    const std::string src = *s_dir / "src/";
    const std::string demo = std::string(QO_SOURCE_DIR) + "/demo/";
    std::map<std::string, std::string> scripts = { { "script/HostAdapter.lua", kHostAdapter } };
    // The demo's configuration scripts and class library, which the boot and
    // the Lua host load first.
    for (const char* name : { "script/EnvConfig.lua", "script/GameConfig.lua",
             "script/base/dependencies/objectlua/init.lua", "script/base/dependencies/objectlua/Mixin.lua" })
        scripts[name] = ReadFileText(demo + name);
    ASSERT_TRUE(WriteFiles(src, scripts));
    ASSERT_TRUE(WriteFiles(s_res, { { "ini/data.ini", "script.pak\n" } }));
    ASSERT_TRUE(MakePackage(s_res + "script.pak", src, { "script" }));
}

void CreateVm()
{
    std::string classPath = std::string("-Djava.class.path=") + QO_HOST_JAR + ":" + QO_RECORDER_JAR;
    std::string library = std::string("-Dqo.library=") + QO_RUNTIME_LIBRARY;
    // The options point into classPath and library without copying them, so both strings must live
    // until JNI_CreateJavaVM returns.
    JavaVMOption options[4] = {};
    options[0].optionString = const_cast<char*>("-Xcheck:jni");
    options[1].optionString = const_cast<char*>(classPath.c_str());
    options[2].optionString = const_cast<char*>(library.c_str());
    options[3].optionString = const_cast<char*>("vfprintf");
    options[3].extraInfo = reinterpret_cast<void*>(&CollectVmMessage);
    JavaVMInitArgs args = {};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 4;
    args.options = options;
    // An option the VM does not know makes the creation fail; otherwise a VM without the JNI
    // checks or the message hook could go unnoticed.
    args.ignoreUnrecognized = JNI_FALSE;
    void* env = nullptr;
    ASSERT_EQ(JNI_OK, JNI_CreateJavaVM(&s_vm, &env, &args));
    s_env = static_cast<JNIEnv*>(env);
}

// Device values are ASCII here: widened byte by byte.
jstring AsciiText(const std::string& text)
{
    return JavaText(std::u16string(text.begin(), text.end()));
}

// nativeInit must come last: it boots the application, and the boot reads the values pushed before
// it.
void PushDeviceValuesAndBoot()
{
    const char* engine = "com/velmora/engine/EngineNative";
    const char* text = "(Ljava/lang/String;)V";
    CallStatic(engine, "nativeSetExternalAssetPath", text, AsciiText(s_res));
    CallStatic(engine, "nativeSetExternalDocPath", text, AsciiText(s_doc));
    CallStatic(engine, "nativeSetExternalOperatorPath", text, AsciiText(OperatorFolder()));
    CallStatic(engine, "nativeSetPackageName", text, AsciiText(kPackageName));
    CallStatic(engine, "nativeSetPackageVersion", "(I)V", static_cast<jint>(kPackageVersion));
    CallStatic(engine, "nativeSetPackageVersionName", text, AsciiText(kVersionName));
    CallStatic(engine, "nativeSetDeviceId", "(Ljava/lang/String;Ljava/lang/String;)V", AsciiText(kDeviceId),
        AsciiText(kDeviceName));
    CallStatic(engine, "nativeInit", "(II)V", static_cast<jint>(kWidth), static_cast<jint>(kHeight));
}

class JniEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        s_dir = new TempDir;
        s_res = *s_dir / "res/";
        s_doc = *s_dir / "doc/";
        // An ASSERT inside a helper returns from that helper only; this wrapper makes SetUp stop
        // as well, so no VM is started without its resources.
        ASSERT_NO_FATAL_FAILURE(MakeResources());
        ASSERT_NO_FATAL_FAILURE(CreateVm());
        ASSERT_NE(nullptr, s_env);
        // The boot makes seven Java strings that nobody deletes one by one; popping this frame
        // releases them.
        ASSERT_EQ(0, s_env->PushLocalFrame(16));
        UseRecorder();
        // Set before the boot, so that the runtime sees test time from its start: 1000 ms at boot
        // and 1016 ms in the first step.
        QoSetTimeSource(&TestClock);
        PushDeviceValuesAndBoot();
        Step();
        s_firstStepCalls = TakeScriptCalls();
        s_env->PopLocalFrame(nullptr);
    }

    // The VM stays: it cannot be made again in this process, and ending the
    // process ends it.
    void TearDown() override
    {
        QoSetTimeSource(nullptr);
        delete s_dir;
        s_dir = nullptr;
    }
};

// A final newline adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

JNIEnv* Env()
{
    return s_env;
}

jstring JavaText(const std::u16string& text)
{
    // The length counts UTF-16 units, so a character outside the basic plane counts as two. The
    // result is a local reference, released with the frame it was made in.
    return s_env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
}

// The compiler cannot check the variable arguments against the signature, so callers pass exact
// JNI types such as jint and jstring. The method must return void. A missing method or a Java
// exception is reported as a test failure and leaves no exception pending.
void CallStatic(const char* szClass, const char* szMethod, const char* szSignature, ...)
{
    jclass type = s_env->FindClass(szClass);
    jmethodID method = type ? s_env->GetStaticMethodID(type, szMethod, szSignature) : nullptr;
    if (!method) {
        // A failed lookup leaves a Java exception pending, and most JNI calls are not allowed
        // until it is cleared.
        s_env->ExceptionClear();
        ADD_FAILURE() << "no method " << szClass << "." << szMethod << szSignature;
    } else {
        va_list args;
        va_start(args, szSignature);
        s_env->CallStaticVoidMethodV(type, method, args);
        va_end(args);
        if (s_env->ExceptionCheck()) {
            // Besides printing the stack trace, this clears the exception, so the class reference
            // can be deleted and the test goes on.
            s_env->ExceptionDescribe();
            ADD_FAILURE() << szClass << "." << szMethod << " threw";
        }
    }
    if (type)
        s_env->DeleteLocalRef(type);
}

std::vector<std::string> TakeHostCalls()
{
    std::vector<std::string> lines;
    jclass type = s_env->FindClass("com/velmora/jnitest/HostRecorder");
    jmethodID take = type ? s_env->GetStaticMethodID(type, "take", "()Ljava/lang/String;") : nullptr;
    auto taken = take ? static_cast<jstring>(s_env->CallStaticObjectMethod(type, take)) : nullptr;
    // A class or method that was not found ends up here too, because each lookup is skipped once
    // the one before it gave null.
    if (s_env->ExceptionCheck() || !taken) {
        s_env->ExceptionDescribe();
        ADD_FAILURE() << "HostRecorder.take failed";
    } else {
        const char* chars = s_env->GetStringUTFChars(taken, nullptr);
        // The lines are copied out before the characters go back to the VM.
        lines = SplitLines(chars);
        s_env->ReleaseStringUTFChars(taken, chars);
        s_env->DeleteLocalRef(taken);
    }
    if (type)
        s_env->DeleteLocalRef(type);
    return lines;
}

void HostThrowsOnNextCall()
{
    CallStatic("com/velmora/jnitest/HostRecorder", "throwOnNextCall", "()V");
}

void UseSimulatedSdk()
{
    jclass type = s_env->FindClass("com/velmora/impt/SimulatedSdk");
    jmethodID make = type ? s_env->GetMethodID(type, "<init>", "()V") : nullptr;
    jobject sdk = make ? s_env->NewObject(type, make) : nullptr;
    if (!sdk) {
        s_env->ExceptionClear();
        ADD_FAILURE() << "no SimulatedSdk";
    } else {
        // One object serves both interfaces, HostSdk for the relay and AnalyticsSdk for the
        // analytics agent.
        CallStatic("com/velmora/impt/RelayNative", "setSdk", "(Lcom/velmora/impt/HostSdk;)V", sdk);
        CallStatic("com/velmora/impt/UMengAgent", "setSdk", "(Lcom/velmora/impt/AnalyticsSdk;)V", sdk);
        s_env->DeleteLocalRef(sdk);
    }
    if (type)
        s_env->DeleteLocalRef(type);
}

void UseRecorder()
{
    CallStatic("com/velmora/jnitest/HostRecorder", "install", "()V");
}

int DrainHostReplies()
{
    jclass type = s_env->FindClass("com/velmora/impt/HostReplies");
    jmethodID drain = type ? s_env->GetStaticMethodID(type, "drain", "()I") : nullptr;
    // -1 stands for a drain that could not be called, which keeps it apart from 0.
    const jint ran = drain ? s_env->CallStaticIntMethod(type, drain) : -1;
    if (s_env->ExceptionCheck()) {
        s_env->ExceptionDescribe();
        ADD_FAILURE() << "HostReplies.drain failed";
    }
    if (type)
        s_env->DeleteLocalRef(type);
    return ran;
}

std::string TakeVmMessages()
{
    std::lock_guard<std::mutex> hold(s_vmMessagesMutex);
    std::string taken;
    // Swapping under the lock takes the text and empties the buffer in one go, so a message
    // arriving from another thread lands either in this take or in the next.
    taken.swap(s_vmMessages);
    return taken;
}

void Step()
{
    // The clock moves before the render, by one whole 16 ms process step, so one call gives one
    // OnProcess. Rendering without moving it would leave no time for a step.
    s_clockMs += 16;
    CallStatic("com/velmora/engine/EngineNative", "nativeRender", "()V");
}

std::vector<std::string> TakeScriptCalls()
{
    CQoLua* lua = CQoLua::GetSingleton();
    // Without a Lua host the answer is empty, the same as when nothing was recorded.
    return lua ? TakeLuaCalls(lua->GetState()) : std::vector<std::string>();
}

const std::vector<std::string>& FirstStepCalls()
{
    return s_firstStepCalls;
}

int ProcessSteps()
{
    CQoLua* lua = CQoLua::GetSingleton();
    // -1 tells a missing Lua host from scripts that have not run a step yet, which give 0.
    if (!lua)
        return -1;
    lua_State* L = lua->GetState();
    lua_getglobal(L, "processSteps");
    const int steps = static_cast<int>(lua_tointeger(L, -1));
    // Takes the global off again, so that repeated calls do not fill the Lua stack.
    lua_pop(L, 1);
    return steps;
}

std::string RunScript(const std::string& source)
{
    CQoLua* lua = CQoLua::GetSingleton();
    return lua ? RunLuaChunk(lua->GetState(), source) : "no Lua host";
}

void JniTest::SetUp()
{
    ASSERT_EQ(0, s_env->PushLocalFrame(kLocalRefs));
    // The three takes drop what earlier tests or the boot left behind, so a test sees its own
    // records.
    TakeHostCalls();
    TakeScriptCalls();
    TakeVmMessages();
}

void JniTest::TearDown()
{
    // Checked before the clearing below, which keeps a forgotten exception from carrying over into
    // the next test.
    EXPECT_FALSE(s_env->ExceptionCheck());
    s_env->ExceptionClear();
    s_env->PopLocalFrame(nullptr);
    // Taken after the frame is popped, so that complaints about the clean-up count against this
    // test too.
    const std::string messages = TakeVmMessages();
    // -Xcheck:jni reports misuse as "WARNING in native method: ..." (or a fatal error).
    EXPECT_EQ(std::string::npos, messages.find("in native method")) << messages;
}

const std::string& ResFolder()
{
    return s_res;
}

const std::string& DocFolder()
{
    return s_doc;
}

std::string OperatorFolder()
{
    return s_res + "operator/";
}

} // namespace jnitest

// GoogleTest takes ownership of the environment and runs its SetUp once before the first test, so
// the VM and the application are up for all of them.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new jnitest::JniEnvironment);
    return RUN_ALL_TESTS();
}
