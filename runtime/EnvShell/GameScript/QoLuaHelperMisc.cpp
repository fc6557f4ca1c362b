#include "GameScript/QoLuaHelperMisc.h"

#include "GameNet/NetMgr.h"
#include "GameScript/LuaExport/QoFilePack.h"
#include "KFDBSystem.h"
#include "QoHash.h"
#include "QoUtil.h"
#include "QoZip.h"

#include <engine/JniHelper.h>
#include <engine/LuaStackGuard.h>
#include <tolua++.h>

namespace {

using Codec = StringT (*)(const StringT&);

// The whole Lua string at `index`, zero bytes included.
StringT ToBytes(lua_State* L, int index)
{
    size_t length = 0;
    const char* data = lua_tolstring(L, index, &length);
    return StringT(data, length);
}

// The binding's checks for one byte string at `index` and nothing after it.
// Raising leaves the function at once: no object with a destructor may be
// alive in the caller yet.
void CheckBytesArgument(lua_State* L, int index, const char* error)
{
    tolua_Error err;
    if (!tolua_isstring(L, index, 0, &err) || !tolua_isnoobj(L, index + 1, &err))
        tolua_error(L, error, &err);
}

// The result whole, then the input echoed as the binding's texts are.
int PushBytesAndEcho(lua_State* L, const StringT& result, int input)
{
    lua_pushlstring(L, result.data(), result.size());
    lua_pushstring(L, lua_tostring(L, input));
    return 2;
}

int RunCodec(lua_State* L, const char* error, Codec codec)
{
    CheckBytesArgument(L, 1, error);
    QO_LUA_STACK_GUARD(L, 2);
    return PushBytesAndEcho(L, codec(ToBytes(L, 1)), 1);
}

int QoZlibDeflate(lua_State* L)
{
    return RunCodec(L, "#ferror in function 'QoZlibDeflate'.", Qo::Zlib::Deflate);
}

int QoZlibInflate(lua_State* L)
{
    return RunCodec(L, "#ferror in function 'QoZlibInflate'.", Qo::Zlib::Inflate);
}

int QoQuickLZDeflate(lua_State* L)
{
    return RunCodec(L, "#ferror in function 'QoQuickLZDeflate'.", Qo::QuickLZ::Deflate);
}

int QoQuickLZInflate(lua_State* L)
{
    return RunCodec(L, "#ferror in function 'QoQuickLZInflate'.", Qo::QuickLZ::Inflate);
}

// The scramblers are methods of the singleton for the scripts: the receiver
// is checked as the binding checks one, though the native call needs none.
int RunScrambler(lua_State* L, const char* error, const char* invalidSelf, Codec scrambler)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CQoUtil", 0, &err))
        tolua_error(L, error, &err);
    CheckBytesArgument(L, 2, error);
    if (!tolua_tousertype(L, 1, nullptr))
        tolua_error(L, invalidSelf, nullptr);
    QO_LUA_STACK_GUARD(L, 2);
    return PushBytesAndEcho(L, scrambler(ToBytes(L, 2)), 2);
}

int CQoUtilEncrypt(lua_State* L)
{
    return RunScrambler(L, "#ferror in function 'CQoUtilEncrypt'.",
        "invalid 'self' in function 'CQoUtilEncrypt'", CQoUtil::Encrypt);
}

int CQoUtilDecrypt(lua_State* L)
{
    return RunScrambler(L, "#ferror in function 'CQoUtilDecrypt'.",
        "invalid 'self' in function 'CQoUtilDecrypt'", CQoUtil::Decrypt);
}

// A method of the channel for the scripts, checked as the binding checks one:
// the message goes out whole, zero bytes included.
int CNetMgrSendMsg(lua_State* L)
{
    const char* error = "#ferror in function 'CNetMgrSendMsg'.";
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CNetMgr", 0, &err))
        tolua_error(L, error, &err);
    CheckBytesArgument(L, 2, error);
    CNetMgr* self = static_cast<CNetMgr*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        tolua_error(L, "invalid 'self' in function 'CNetMgrSendMsg'", nullptr);
    QO_LUA_STACK_GUARD(L, 2);
    lua_pushboolean(L, self->SendMsg(ToBytes(L, 2)) ? 1 : 0);
    lua_pushstring(L, lua_tostring(L, 2));
    return 2;
}

// The hash as the unsigned number it is: a lua_Integer of a 32-bit build
// would turn values from 2^31 on negative.
int BPHash(lua_State* L)
{
    CheckBytesArgument(L, 1, "#ferror in function 'BPHash'.");
    QO_LUA_STACK_GUARD(L, 1);
    lua_pushnumber(L, static_cast<lua_Number>(::BPHash(ToBytes(L, 1))));
    return 1;
}

// The layer takes the name as a C text, so it is the text form the echo is.
int CQoFilePackOpen(lua_State* L)
{
    CheckBytesArgument(L, 1, "#ferror in function 'CQoFilePackOpen'.");
    QO_LUA_STACK_GUARD(L, 2);
    return PushBytesAndEcho(L, CQoFilePack::Open(lua_tostring(L, 1)), 1);
}

// Asks the host; a host without the class, or one whose answer throws, does
// not decode ETC1 as far as the scripts know.
bool HostDecodesEtc1()
{
    engine::JniMethodInfo info;
    if (!engine::JniHelper::getStaticMethodInfo(info, "android/opengl/ETC1Util", "isETC1Supported", "()Z"))
        return false;
    JNIEnv* env = info.env;
    const jboolean answer = env->CallStaticBooleanMethod(info.classID, info.methodID);
    const bool threw = env->ExceptionCheck();
    if (threw)
        env->ExceptionClear();
    env->DeleteLocalRef(info.classID);
    return !threw && answer != JNI_FALSE;
}

int CheckDeviceIsSupportETC1(lua_State* L)
{
    QO_LUA_STACK_GUARD(L, 1);
    lua_pushboolean(L, HostDecodesEtc1());
    return 1;
}

} // namespace

void QoLuaHelperMisc::Setup(lua_State* L)
{
    lua_register(L, "KFDBGetRecordAmt", KFDBGetRecordAmt);
    lua_register(L, "KFDBGetRecordByIdx", KFDBGetRecordByIdx);
    lua_register(L, "KFDBGetRecord", KFDBGetRecord);
    lua_register(L, "CheckDeviceIsSupportETC1", CheckDeviceIsSupportETC1);
    lua_register(L, "CQoFilePackOpen", CQoFilePackOpen);
    lua_register(L, "QoZlibDeflate", QoZlibDeflate);
    lua_register(L, "QoZlibInflate", QoZlibInflate);
    lua_register(L, "QoQuickLZDeflate", QoQuickLZDeflate);
    lua_register(L, "QoQuickLZInflate", QoQuickLZInflate);
    lua_register(L, "CQoUtilEncrypt", CQoUtilEncrypt);
    lua_register(L, "CQoUtilDecrypt", CQoUtilDecrypt);
    lua_register(L, "CNetMgrSendMsg", CNetMgrSendMsg);
    lua_register(L, "BPHash", BPHash);
}
