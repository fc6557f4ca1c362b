#include "GameNet/NetMgr.h"

#include "GameScript/QoLua.h"
#include "IQoHttp.h"
#include "QoBytes.h"
#include "QoCheck.h"
#include "QoHash.h"

#include <climits>
#include <cstring>
#include <engine/LuaEngine.h>
#include <exception>

extern "C" {
#include <lua.h>
}

namespace {

using PACKET_ID = uint32_t;
using HEAD_SIZE_TYPE = uint32_t;

const unsigned char kPacketId[sizeof(PACKET_ID)] = { 0xFF, 0xFF, 0xFF, 0xFF };
constexpr size_t kHeaderSize = sizeof(PACKET_ID) + sizeof(HEAD_SIZE_TYPE);
constexpr size_t kFrameOverhead = kHeaderSize + sizeof(HASH_RET_TYPE);

const unsigned char* Bytes(const std::vector<char>& rBuffer)
{
    return reinterpret_cast<const unsigned char*>(rBuffer.data());
}

bool StartsWithPacketId(const std::vector<char>& rBuffer)
{
    return std::memcmp(Bytes(rBuffer), kPacketId, sizeof(kPacketId)) == 0;
}

// The longest unit the function may answer: the network's limit, and never
// more than its int result holds.
size_t LongestUnit()
{
    const size_t nLimit = IQoNetwork::GetMaxUnitLength();
    return nLimit < static_cast<size_t>(INT_MAX) ? nLimit : static_cast<size_t>(INT_MAX);
}

void Push(lua_State* L, bool bValue)
{
    lua_pushboolean(L, bValue ? 1 : 0);
}

void Push(lua_State* L, int nValue)
{
    lua_pushinteger(L, nValue);
}

// Request ids run through the whole unsigned range: a lua_Integer (ptrdiff_t)
// of a 32-bit build would turn the upper half negative.
void Push(lua_State* L, unsigned uValue)
{
    lua_pushnumber(L, static_cast<lua_Number>(uValue));
}

void Push(lua_State* L, const StringT& strValue)
{
    lua_pushlstring(L, strValue.data(), strValue.size());
}

// A script global looked up at each call, as the host's own events are: a
// raising _G gives nil, whose failed call LuaCall logs. Without a host the
// accessor writes its assertion line and nothing is called.
template <class... Args> void CallScript(const char* szName, const Args&... args)
{
    CQoLua* lua = CQoLua::GetSingleton();
    lua_State* L = lua ? lua->GetState() : nullptr;
    if (!L)
        return;
    engine::pushScriptGlobal(L, szName);
    (Push(L, args), ...);
    CQoLua::LuaCall(L, static_cast<int>(sizeof...(Args)), 0);
}

CNetMgr::UnitCheck Dropped(const char* szCheck, int nLine)
{
    return { CNetMgr::UnitCheck::DROPPED, szCheck, nLine };
}

} // namespace

CNetMgr::~CNetMgr()
{
    IQoHttp::ReleaseInstance();
    IQoNetwork::ReleaseInstance();
}

bool CNetMgr::Init()
{
    IQoNetwork::CreateInstance();
    IQoHttp::CreateInstance();
    if (IQoHttp* http = IQoHttp::GetInstance())
        http->Init();
    IQoNetwork* net = IQoNetwork::GetInstance();
    QO_IF_NOT_TEXT(net && net->Init(this, this), "IQoNetwork::GetInstance().Init(this, this)") return false;
    return true;
}

bool CNetMgr::Connect(const StringT& strHost, int nPort)
{
    // The socket keeps 16 bits of the port: 65545 would reach port 9.
    QO_IF_NOT_RETURN(nPort >= 0 && nPort <= 65535, false);
    IQoNetwork* net = IQoNetwork::GetInstance();
    return net && net->Connect(kSockId, strHost, static_cast<unsigned>(nPort), GetCallbackSizeOfPackage());
}

bool CNetMgr::Disconnect()
{
    IQoNetwork* net = IQoNetwork::GetInstance();
    return net && net->Disconnect(kSockId);
}

bool CNetMgr::IsReady() const
{
    IQoNetwork* net = IQoNetwork::GetInstance();
    return net && net->IsReady(kSockId);
}

bool CNetMgr::SendMsg(const StringT& strData)
{
    IQoNetwork* net = IQoNetwork::GetInstance();
    std::vector<char> frame;
    return net && BuildFrame(strData, frame) && net->SendMsg(kSockId, frame);
}

void CNetMgr::Process()
{
    if (IQoNetwork* net = IQoNetwork::GetInstance())
        net->Process();
}

void CNetMgr::Reset()
{
    if (IQoNetwork* net = IQoNetwork::GetInstance())
        net->CloseAll();
}

void CNetMgr::EnableThruput(bool bEnable)
{
    if (IQoNetwork* net = IQoNetwork::GetInstance())
        net->EnableThruput(bEnable);
}

void CNetMgr::GetThruput(unsigned& received, unsigned& sent)
{
    received = 0;
    sent = 0;
    if (IQoNetwork* net = IQoNetwork::GetInstance())
        net->GetThruput(received, sent);
}

void CNetMgr::OnNetworkConnected(int nSockId, bool bConnected)
{
    if (nSockId == kSockId)
        CallScript("OnNetworkConnect", bConnected);
}

void CNetMgr::OnNetworkRead(int nSockId, const std::vector<char>& rBuffer)
{
    if (nSockId != kSockId)
        return;
    StringT strData;
    const UnitCheck check = CheckUnit(rBuffer, strData);
    if (check.eKind == UnitCheck::DROPPED)
        QO_CHECK_LINE_AT(check.szCheck, QO_SOURCE_PATH, check.nLine);
    else if (check.eKind == UnitCheck::FRAME)
        CallScript("OnNetworkRead", strData);
}

void CNetMgr::OnNetworkClosed(int nSockId)
{
    if (nSockId == kSockId)
        CallScript("OnNetworkClosed");
}

lpGetPacketSizeFunc CNetMgr::GetCallbackSizeOfPackage() const
{
    return &CNetMgr::SizeOfPackage;
}

void CNetMgr::OnHttpRespose(unsigned uReqId, const std::vector<char>& rBuffer)
{
    CallScript("OnHttpRespose", uReqId, StringT(rBuffer.data(), rBuffer.size()));
}

void CNetMgr::OnHttpError(unsigned uReqId, int nErrorCode)
{
    CallScript("OnHttpError", uReqId, nErrorCode);
}

int CNetMgr::SizeOfPackage(const char* pData, size_t nSize, size_t& nScanned)
{
    if (nSize < sizeof(PACKET_ID))
        return 0;
    const size_t nLongest = LongestUnit();
    const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(pData);
    if (std::memcmp(pBytes, kPacketId, sizeof(kPacketId)) == 0) {
        if (nSize < kHeaderSize)
            return 0;
        const HEAD_SIZE_TYPE size = QoGetBe32(pBytes + sizeof(PACKET_ID));
        // size + 8 in 32 bits: from 0xFFFFFFF8 on it wraps to a small length
        // that would cut the stream at the wrong place.
        if (size > UINT32_MAX - sizeof(PACKET_ID) - sizeof(HASH_RET_TYPE))
            return -1;
        const uint32_t nUnit = size + static_cast<uint32_t>(sizeof(PACKET_ID) + sizeof(HASH_RET_TYPE));
        return nUnit > nLongest ? -1 : static_cast<int>(nUnit);
    }
    const size_t nFrom = nScanned < nSize ? nScanned : nSize;
    const void* pZero = std::memchr(pData + nFrom, 0, nSize - nFrom);
    if (!pZero) {
        nScanned = nSize;
        // The text will be longer than what is buffered.
        return nSize >= nLongest ? -1 : 0;
    }
    const size_t nUnit = static_cast<size_t>(static_cast<const char*>(pZero) - pData) + 1;
    nScanned = nUnit - 1;
    return nUnit > nLongest ? -1 : static_cast<int>(nUnit);
}

CNetMgr::UnitCheck CNetMgr::CheckUnit(const std::vector<char>& rBuffer, StringT& strData)
{
    if (rBuffer.size() < sizeof(PACKET_ID))
        return Dropped("sizeof(PACKET_ID) <= rBuffer.size()", __LINE__);
    if (!StartsWithPacketId(rBuffer))
        return { UnitCheck::TEXT, nullptr, 0 };
    if (rBuffer.size() < kHeaderSize)
        return Dropped("sizeof(PACKET_ID) + sizeof(HEAD_SIZE_TYPE) <= rBuffer.size()", __LINE__);
    const HEAD_SIZE_TYPE size = QoGetBe32(Bytes(rBuffer) + sizeof(PACKET_ID));
    // In 64 bits: the sum must not wrap on a 32-bit size_t.
    if (static_cast<uint64_t>(size) + sizeof(PACKET_ID) + sizeof(HASH_RET_TYPE) != rBuffer.size())
        return Dropped("size + sizeof(PACKET_ID) + sizeof(HASH_RET_TYPE) == rBuffer.size()", __LINE__);
    // Sizes 0 to 3 claim a negative payload; no range is built from them.
    if (size <= sizeof(HEAD_SIZE_TYPE))
        return Dropped("!data.empty()", __LINE__);
    const size_t nPayload = size - sizeof(HEAD_SIZE_TYPE);
    const char* pPayload = rBuffer.data() + kHeaderSize;
    const HASH_RET_TYPE hash = QoGetBe32(Bytes(rBuffer) + kHeaderSize + nPayload);
    StringT data(pPayload, nPayload);
    if (hash != BPHash(data))
        return Dropped("hash == BPHash(data)", __LINE__);
    strData.swap(data);
    return { UnitCheck::FRAME, nullptr, 0 };
}

bool CNetMgr::BuildFrame(const StringT& strData, std::vector<char>& frame)
{
    const size_t nPayload = strData.size();
    if (nPayload > UINT32_MAX - sizeof(HEAD_SIZE_TYPE) || nPayload > SIZE_MAX - kFrameOverhead)
        return false;
    unsigned char head[kHeaderSize];
    std::memcpy(head, kPacketId, sizeof(kPacketId));
    QoPutBe32(head + sizeof(PACKET_ID), static_cast<uint32_t>(nPayload + sizeof(HEAD_SIZE_TYPE)));
    unsigned char tail[sizeof(HASH_RET_TYPE)];
    QoPutBe32(tail, BPHash(strData));
    // Appended piece by piece: a sized vector would first be zeroed whole.
    std::vector<char> built;
    try {
        built.reserve(nPayload + kFrameOverhead);
    } catch (const std::exception&) {
        return false;
    }
    built.insert(built.end(), head, head + sizeof(head));
    built.insert(built.end(), strData.begin(), strData.end());
    built.insert(built.end(), tail, tail + sizeof(tail));
    frame.swap(built);
    return true;
}
