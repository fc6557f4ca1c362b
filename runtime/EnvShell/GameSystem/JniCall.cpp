#include "JniCall.h"

#include "JniText.h"

#include <engine/JniHelper.h>
#include <vector>

namespace {

// The argument's Java value; a text's string is kept in `strings` for release.
bool ToJava(JNIEnv* env, const QoJniArg& arg, std::vector<jstring>& strings, jvalue& value)
{
    switch (arg.GetKind()) {
    case QoJniArg::E_TEXT:
        value.l = QoJniNewString(env, arg.GetText());
        if (!value.l)
            return false;
        strings.push_back(static_cast<jstring>(value.l));
        return true;
    case QoJniArg::E_INT:
        value.i = arg.GetInt();
        return true;
    case QoJniArg::E_BOOL:
        value.z = arg.GetBool() ? JNI_TRUE : JNI_FALSE;
        return true;
    case QoJniArg::E_FLOAT:
        value.f = arg.GetFloat();
        return true;
    case QoJniArg::E_LONG:
        value.j = arg.GetLong();
        return true;
    }
    return false;
}

} // namespace

bool QoJniCallStaticVoid(
    const char* szClass, const char* szMethod, const char* szSignature, std::initializer_list<QoJniArg> args)
{
    engine::JniMethodInfo info;
    if (!engine::JniHelper::getStaticMethodInfo(info, szClass, szMethod, szSignature))
        return false;
    JNIEnv* env = info.env;
    std::vector<jstring> strings;
    std::vector<jvalue> values(args.size());
    bool bReady = true;
    size_t index = 0;
    for (const QoJniArg& arg : args) {
        if (!ToJava(env, arg, strings, values[index++])) {
            bReady = false;
            break;
        }
    }
    bool bCalled = false;
    if (bReady) {
        env->CallStaticVoidMethodA(info.classID, info.methodID, values.data());
        bCalled = !env->ExceptionCheck();
        if (!bCalled)
            env->ExceptionClear();
    }
    for (jstring text : strings)
        env->DeleteLocalRef(text);
    env->DeleteLocalRef(info.classID);
    return bCalled;
}
