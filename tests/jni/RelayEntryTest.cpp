// Host events in: every native of com/velmora/impt/RelayNative, called through
// the VM, reaches its script global with its arguments (queued ones on the
// next process step, immediate ones at once), or its runtime effect.

#include "GameSystem/AndroidCpuUsage.h"
#include "JniTestEnv.h"
#include "LogCapture.h"
#include "QoUtil.h"
#include "TempDir.h"

#include <engine/Texture2D.h>

namespace jnitest {
namespace {

using Calls = std::vector<std::string>;

// The cases call the natives by name and JNI signature through CallStatic, as Java code would, and
// then look at the receiving side. For script events that is TakeScriptCalls: queued events stay
// invisible until Step runs a process step, immediate ones are there as soon as the native
// returns. The remaining natives are checked by their effect on the memory record, the default
// texture format or the log.
const char kRelay[] = "com/velmora/impt/RelayNative";
const char kText[] = "(Ljava/lang/String;)V";

using RelayEntry = JniTest;

TEST_F(RelayEntry, QueuedEventsReachTheirScriptGlobalsOnTheNextStep)
{
    // The arguments travel through C varargs, which are not checked against the signature, so each
    // is given its exact JNI type.
    CallStatic(kRelay, "OnLogin", "(ILjava/lang/String;)V", jint(7), JavaText(u"abc"));
    CallStatic(kRelay, "OnLogout", "()V");
    CallStatic(kRelay, "OnKeyboardShow", "(ZI)V", jboolean(JNI_TRUE), jint(420));
    // The script receives just the height, not the visible flag: hiding with height 0 arrives as
    // OnKeyboardInput(0).
    CallStatic(kRelay, "OnKeyboardShow", "(ZI)V", jboolean(JNI_FALSE), jint(0));
    // The 3 does not reach the script; OnPackageUpdateFinish is called without arguments.
    CallStatic(kRelay, "OnAutoPatch", "(I)V", jint(3));
    CallStatic(kRelay, "OnPay", kText, JavaText(u"order-9"));
    CallStatic(kRelay, "StartIndicatorView", "()V");
    CallStatic(kRelay, "StopIndicatorView", "()V");
    CallStatic(kRelay, "OnServerLst", kText, JavaText(u"s1|s2"));
    CallStatic(kRelay, "CloseCallboard", "()V");
    CallStatic(kRelay, "Transmit", "(IILjava/lang/String;)V", jint(5), jint(-6), JavaText(u"payload"));
    CallStatic(kRelay, "OnFBShareRst", kText, JavaText(u"shared"));
    // Nothing may reach the scripts before the step, which shows that the natives only queue.
    EXPECT_EQ(Calls {}, TakeScriptCalls());

    // A single step delivers the whole queue, in the order in which the host raised the events.
    Step();
    EXPECT_EQ((Calls {
                  "OnLogin(7, \"abc\")",
                  "OnLogout()",
                  "OnKeyboardInput(420)",
                  "OnKeyboardInput(0)",
                  "OnPackageUpdateFinish()",
                  "OnAPPItemBuyed(\"order-9\")",
                  "StartIndicatorView()",
                  "StopIndicatorView()",
                  "OnServerLst(\"s1|s2\")",
                  "CloseCallboard()",
                  "Transmit(5, -6, \"payload\")",
                  "SetFBShareRst(\"shared\")",
              }),
        TakeScriptCalls());
}

// Java texts arrive in the VM's modified UTF-8: UTF-8 for the BMP; a null
// text arrives empty.
TEST_F(RelayEntry, JavaTextsArriveAsUtf8AndNullAsEmpty)
{
    // The two characters must arrive as six bytes, three for each.
    CallStatic(kRelay, "OnLogin", "(ILjava/lang/String;)V", jint(1), JavaText(u"\u4e2d\u6587"));
    // A null text does not drop the event: the script is still called, with the number intact.
    CallStatic(kRelay, "OnLogin", "(ILjava/lang/String;)V", jint(0), static_cast<jstring>(nullptr));
    CallStatic(kRelay, "OnPay", kText, static_cast<jstring>(nullptr));
    Step();
    EXPECT_EQ(
        (Calls { "OnLogin(1, \"\xE4\xB8\xAD\xE6\x96\x87\")", "OnLogin(0, \"\")", "OnAPPItemBuyed(\"\")" }),
        TakeScriptCalls());
}

TEST_F(RelayEntry, ImmediateEventsReachTheScriptsAtOnce)
{
    // No Step follows these calls, so anything recorded must have run inside the native itself.
    // OnMemoryLow takes nothing from Java, yet its script global receives a 1.
    CallStatic(kRelay, "OnNetworkStatusChanged", "(II)V", jint(2), jint(9));
    CallStatic(kRelay, "OnMemoryLow", "()V");
    CallStatic(kRelay, "SetSdkFuncStatus", "(Ljava/lang/String;I)V", JavaText(u"pay"), jint(1));
    EXPECT_EQ((Calls { "OnNetworkStatusChanged(2, 9)", "OnMemoryLow(1)", "SetSdkFuncStatus(\"pay\", 1)" }),
        TakeScriptCalls());
}

TEST_F(RelayEntry, TypedTextIsAcceptedAndDropped)
{
    CallStatic(kRelay, "OnInputString", kText, JavaText(u"typed"));
    // The step rules out that the text was merely queued for later.
    Step();
    EXPECT_EQ(Calls {}, TakeScriptCalls());
}

TEST_F(RelayEntry, MemoryInfoBecomesTheCurrentMemoryRecord)
{
    // The first number becomes the available memory and the second the used memory; the virtual
    // size and the warning level are 0. The value 12.5 is exact in binary, so comparing floats for
    // equality works here.
    CallStatic(kRelay, "OnProcUpdateMemroyInfo", "(IIF)V", jint(300), jint(200), jfloat(12.5f));
    CQoUtil* util = CQoUtil::GetSingleton();
    ASSERT_NE(nullptr, util);
    // Asking for the record also sends the host a memory report.
    const CQoUtil::MEM_INFO* info = util->GetCurrentMem();
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(200u, info->uMemUsed);
    EXPECT_EQ(0u, info->uMemVirtual);
    EXPECT_EQ(300u, info->uMemAvailble);
    EXPECT_EQ(0, info->nWarningLev);
    EXPECT_EQ(12.5f, info->fCpuUsage);
    const Calls host = TakeHostCalls();
    ASSERT_EQ(1u, host.size());
    // Only the method name is compared, because the figures in this report come from the running
    // machine.
    EXPECT_EQ(0u, host[0].find("doProcUpdateMemoryInfo(")) << host[0];
}

// 900 MB total, 300 MB free: a limit of 1024 MB with 200 MB free required
// switches to 16-bit textures, 400 MB required does not.
TEST_F(RelayEntry, AlphaPixelFormatFollowsTheDevicesMemory)
{
    TempDir proc;
    ASSERT_TRUE(WriteFileText(proc / "meminfo", "MemTotal:  921600 kB\nMemFree:   307200 kB\n"));
    AndroidCpuUsage* sampler = AndroidCpuUsage::GetInstance();
    ASSERT_NE(nullptr, sampler);
    sampler->SetProcPaths(proc / "meminfo", "");
    sampler->ResetSamples();
    using engine::Texture2D;

    // 300 MB free falls short of the 400 required, so the format stays RGBA8888.
    CallStatic(kRelay, "SetDefaultAlphaPixelFormat", "(II)V", jint(1024), jint(400));
    EXPECT_EQ(Texture2D::PixelFormat::RGBA8888, Texture2D::getDefaultAlphaPixelFormat());
    // Now 300 MB free covers the required 200 and the total of 900 lies under the limit of 1024,
    // so the format changes.
    CallStatic(kRelay, "SetDefaultAlphaPixelFormat", "(II)V", jint(1024), jint(200));
    EXPECT_EQ(Texture2D::PixelFormat::RGBA4444, Texture2D::getDefaultAlphaPixelFormat());

    // The default format is global to the engine and the sampler is shared, so both are put back
    // for later tests.
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    sampler->SetProcPaths("", "");
    sampler->ResetSamples();
}

TEST_F(RelayEntry, LogMsgWritesTheTextAsData)
{
    LogCapture log;
    // The percent sign is the point: used as a format string, the text would make the logger read
    // an argument that was never passed.
    CallStatic(kRelay, "LogMsg", kText, JavaText(u"host says 100%s done"));
    EXPECT_TRUE(log.Has("host says 100%s done"));
}

} // namespace
} // namespace jnitest
