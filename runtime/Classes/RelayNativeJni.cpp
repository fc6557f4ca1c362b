// Host events from the static natives of com/velmora/impt/RelayNative. Each
// entry converts its Java arguments and hands them to the relay; texts arrive
// in the VM's modified UTF-8, a null text as "". Game thread only.

#include "EnvRelay.h"
#include "GameSystem/JniText.h"
#include "QoLog.h"

#include <jni.h>

extern "C" {

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_OnLogin(JNIEnv* env, jclass, jint code, jstring data)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->OnLogin(code, QoJniGetString(env, data));
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_OnLogout(JNIEnv*, jclass)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->OnLogout();
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_OnKeyboardShow(
    JNIEnv*, jclass, jboolean shown, jint value)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->OnkeyboardShow(shown != JNI_FALSE, value);
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_OnAutoPatch(JNIEnv*, jclass, jint result)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->OnAutoPatch(result);
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_OnPay(JNIEnv* env, jclass, jstring data)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->OnPay(QoJniGetString(env, data));
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_StartIndicatorView(JNIEnv*, jclass)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->StartIndicatorView();
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_StopIndicatorView(JNIEnv*, jclass)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->StopIndicatorView();
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_OnServerLst(JNIEnv* env, jclass, jstring list)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->OnServerLst(QoJniGetString(env, list));
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_CloseCallboard(JNIEnv*, jclass)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->CloseCallboard();
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_Transmit(
    JNIEnv* env, jclass, jint first, jint second, jstring data)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->Transmit(first, second, QoJniGetString(env, data));
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_OnFBShareRst(JNIEnv* env, jclass, jstring result)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->OnFBShareRst(QoJniGetString(env, result));
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_OnNetworkStatusChanged(
    JNIEnv*, jclass, jint status, jint detail)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->OnNetworkStatusChanged(status, detail);
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_OnMemoryLow(JNIEnv*, jclass)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->OnMemoryLow();
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_SetSdkFuncStatus(
    JNIEnv* env, jclass, jstring function, jint status)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->SetSdkFuncStatus(QoJniGetString(env, function), status);
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_OnProcUpdateMemroyInfo(
    JNIEnv*, jclass, jint available, jint used, jfloat cpu)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->UpdateMemoryInfo(static_cast<uint32_t>(used), 0, static_cast<uint32_t>(available), 0, cpu);
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_OnInputString(JNIEnv* env, jclass, jstring text)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->OnInputString(QoJniGetString(env, text));
}

JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_SetDefaultAlphaPixelFormat(
    JNIEnv*, jclass, jint totalLimitMB, jint freeMinMB)
{
    if (CEnvRelay* relay = CEnvRelay::GetInstance())
        relay->InitDefaultAlphaPixelFormat(totalLimitMB, freeMinMB);
}

// The host's text is data, never a format.
JNIEXPORT void JNICALL Java_com_velmora_impt_RelayNative_LogMsg(JNIEnv* env, jclass, jstring text)
{
    if (CEnvRelay::GetInstance())
        WriteLog("%s", QoJniGetString(env, text).c_str());
}

} // extern "C"
