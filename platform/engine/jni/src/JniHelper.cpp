/*
 * Attaches native threads to the stored VM on demand and looks up static methods through the
 * resulting environment. setJavaVM must come first; until then getEnv answers null and lookups
 * fail.
 */
#include "engine/JniHelper.h"

#include <pthread.h>

namespace engine {

namespace {

JavaVM* s_vm = nullptr;
pthread_key_t s_attachedKey;
pthread_once_t s_keyOnce = PTHREAD_ONCE_INIT;

// A thread the bridge attached leaves the VM when it ends: the VM refuses to
// shut down while an ended thread still counts as attached.
void DetachOnExit(void* value)
{
    JavaVM* vm = static_cast<JavaVM*>(value);
    if (vm)
        vm->DetachCurrentThread();
}

void MakeAttachedKey()
{
    pthread_key_create(&s_attachedKey, &DetachOnExit);
}

} // namespace

void JniHelper::setJavaVM(JavaVM* vm)
{
    s_vm = vm;
}

JavaVM* JniHelper::getJavaVM()
{
    return s_vm;
}

JNIEnv* JniHelper::getEnv()
{
    if (!s_vm)
        return nullptr;
    JNIEnv* env = nullptr;
    const jint status = s_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
    if (status == JNI_OK)
        return env;
    if (status != JNI_EDETACHED)
        return nullptr;
    if (s_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
        return nullptr;
    pthread_once(&s_keyOnce, &MakeAttachedKey);
    // The key's destructor runs only for a non-null value, and only threads attached here set one,
    // so threads Java already knew are never detached by it.
    pthread_setspecific(s_attachedKey, s_vm);
    return env;
}

bool JniHelper::getStaticMethodInfo(
    JniMethodInfo& info, const char* className, const char* methodName, const char* signature)
{
    info = JniMethodInfo();
    if (!className || !methodName || !signature)
        return false;
    JNIEnv* env = getEnv();
    if (!env)
        return false;
    // On a native thread with no Java caller, FindClass searches the system class loader, so an
    // application's own classes may not be found.
    jclass classID = env->FindClass(className);
    if (!classID) {
        env->ExceptionClear();
        return false;
    }
    jmethodID methodID = env->GetStaticMethodID(classID, methodName, signature);
    if (!methodID) {
        env->ExceptionClear();
        // A long-running native thread would otherwise keep this local reference until it
        // detaches.
        env->DeleteLocalRef(classID);
        return false;
    }
    info.env = env;
    info.classID = classID;
    info.methodID = methodID;
    return true;
}

} // namespace engine
