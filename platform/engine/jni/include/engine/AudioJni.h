#pragma once
// The audio library's JNI load hook: the library keeps the Java VM for its
// device backend. Called once, from the runtime's JNI_OnLoad.

#include <jni.h>

namespace engine {

// Keeps the VM; answers the JNI version the audio library needs.
jint AudioJniOnLoad(JavaVM* vm);
// The VM handed to AudioJniOnLoad, or null.
JavaVM* AudioJavaVM();

} // namespace engine
