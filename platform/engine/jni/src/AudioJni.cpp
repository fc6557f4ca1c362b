/*
 * Stores the VM pointer at load time and hands it back on request.
 */
#include "engine/AudioJni.h"

namespace engine {

namespace {

JavaVM* s_audioVm = nullptr;

} // namespace

jint AudioJniOnLoad(JavaVM* vm)
{
    s_audioVm = vm;
    return JNI_VERSION_1_4;
}

JavaVM* AudioJavaVM()
{
    return s_audioVm;
}

} // namespace engine
