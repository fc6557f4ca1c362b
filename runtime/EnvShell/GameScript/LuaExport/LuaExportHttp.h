#pragma once
// The HTTP entries whose native forms the generated binding cannot serve as
// they are (Http.pkg): the reader's ReadBuffer, the download progress fields
// (atomic natively) and the two request fields the scripts see as unsigned.
// The accessors take the place of the ones tolua++ would generate (its
// TOLUA_DISABLE_ switches), with the same checks and messages. Included only
// by the generated binding; on the script's thread, while transaction threads
// may write the progress fields.

#include "IQoHttp.h"
#include "QoLuaNumber.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <tolua++.h>

// IHttpBufferReader:ReadBuffer(text, length). The native reader takes a
// pointer and a length, and the script's length may be anything: it is cut to
// the byte length of the Lua string (argument 2 of the call, zero bytes
// included), and a negative one gives nothing, so the reader never reads past
// the string. A nil text gives a null pointer and no bytes.
inline bool ReadBuffer(IHttpBufferReader* self, lua_State* L, const char* text, int length)
{
    const size_t size = text ? lua_objlen(L, 2) : 0;
    int cut = length < 0 ? 0 : length;
    if (static_cast<size_t>(cut) > size)
        cut = static_cast<int>(size);
    return self->ReadBuffer(text, cut);
}

namespace QoLuaExportHttp {

using ProgressField = std::atomic<int32_t> IQoHttp::DownloadInfo::*;
using SignedField = int32_t IQoHttp::Request::*;

// The receiver (argument 1) of a field access; raises `selfError` for none.
template <class T> T* Receiver(lua_State* L, const char* selfError)
{
    T* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        tolua_error(L, selfError, nullptr);
    return self;
}

// The new value (argument 2 of a setter, after the object) as a number, by the
// binding's rule; a value of another type raises the assignment error.
template <class T> T NewNumber(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isnumber(L, 2, 0, &error))
        tolua_error(L, "#vinvalid type in variable assignment.", &error);
    return QoLuaNumber<T>(tolua_tonumber(L, 2, 0));
}

// The progress fields are read and written whole: a transaction thread may
// store either at any time.
inline int GetProgress(lua_State* L, ProgressField field, const char* selfError)
{
    IQoHttp::DownloadInfo* self = Receiver<IQoHttp::DownloadInfo>(L, selfError);
    tolua_pushnumber(L, static_cast<lua_Number>((self->*field).load()));
    return 1;
}

inline int SetProgress(lua_State* L, ProgressField field, const char* selfError)
{
    IQoHttp::DownloadInfo* self = Receiver<IQoHttp::DownloadInfo>(L, selfError);
    (self->*field).store(NewNumber<int32_t>(L));
    return 0;
}

// The slot is signed natively; the scripts set it as unsigned (the generated
// setter saturates to 0 .. 4294967295) and read back the same number.
inline int GetUnsigned(lua_State* L, SignedField field, const char* selfError)
{
    IQoHttp::Request* self = Receiver<IQoHttp::Request>(L, selfError);
    tolua_pushnumber(L, static_cast<lua_Number>(static_cast<uint32_t>(self->*field)));
    return 1;
}

} // namespace QoLuaExportHttp

#define TOLUA_DISABLE_tolua_get_IQoHttp__DownloadInfo_nRecvSize
#define TOLUA_DISABLE_tolua_set_IQoHttp__DownloadInfo_nRecvSize
#define TOLUA_DISABLE_tolua_get_IQoHttp__DownloadInfo_nTotalSize
#define TOLUA_DISABLE_tolua_set_IQoHttp__DownloadInfo_nTotalSize
#define TOLUA_DISABLE_tolua_get_IQoHttp__Request_nErrorCode
#define TOLUA_DISABLE_tolua_get_IQoHttp__Request_nTimeReq

inline int tolua_get_IQoHttp__DownloadInfo_nRecvSize(lua_State* tolua_S)
{
    return QoLuaExportHttp::GetProgress(
        tolua_S, &IQoHttp::DownloadInfo::nRecvSize, "invalid 'self' in accessing variable 'nRecvSize'");
}

inline int tolua_set_IQoHttp__DownloadInfo_nRecvSize(lua_State* tolua_S)
{
    return QoLuaExportHttp::SetProgress(
        tolua_S, &IQoHttp::DownloadInfo::nRecvSize, "invalid 'self' in accessing variable 'nRecvSize'");
}

inline int tolua_get_IQoHttp__DownloadInfo_nTotalSize(lua_State* tolua_S)
{
    return QoLuaExportHttp::GetProgress(
        tolua_S, &IQoHttp::DownloadInfo::nTotalSize, "invalid 'self' in accessing variable 'nTotalSize'");
}

inline int tolua_set_IQoHttp__DownloadInfo_nTotalSize(lua_State* tolua_S)
{
    return QoLuaExportHttp::SetProgress(
        tolua_S, &IQoHttp::DownloadInfo::nTotalSize, "invalid 'self' in accessing variable 'nTotalSize'");
}

inline int tolua_get_IQoHttp__Request_nErrorCode(lua_State* tolua_S)
{
    return QoLuaExportHttp::GetUnsigned(
        tolua_S, &IQoHttp::Request::nErrorCode, "invalid 'self' in accessing variable 'nErrorCode'");
}

inline int tolua_get_IQoHttp__Request_nTimeReq(lua_State* tolua_S)
{
    return QoLuaExportHttp::GetUnsigned(
        tolua_S, &IQoHttp::Request::nTimeReq, "invalid 'self' in accessing variable 'nTimeReq'");
}
