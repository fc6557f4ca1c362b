#pragma once
// The engine's JNI bridge: keeps the Java VM handed over at load time, gives
// each thread its JNIEnv and finds static methods. Every lookup that fails
// clears the pending Java exception before answering.

#include <jni.h>

namespace engine {

struct JniMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr; // a local reference the caller deletes
    jmethodID methodID = nullptr;
};

class JniHelper {
public:
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();
    // The calling thread's environment, attaching the thread when needed; null
    // without a VM.
    static JNIEnv* getEnv();
    // Finds the static method; false (exception cleared, nothing to delete)
    // when the VM, the class or the method is missing.
    static bool getStaticMethodInfo(
        JniMethodInfo& info, const char* className, const char* methodName, const char* signature);
};

} // namespace engine
