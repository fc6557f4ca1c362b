#include "UMengAgent.h"

#include "JniCall.h"

namespace {

const char* const kAgentClass = "com/velmora/impt/UMengAgent";

} // namespace

void CUMengAgent::OnEvent(const StringT& strEventId)
{
    QoJniCallStaticVoid(kAgentClass, "onEvent", "(Ljava/lang/String;)V", { strEventId });
}

void CUMengAgent::OnEvent(const StringT& strEventId, const StringT& strLabel)
{
    QoJniCallStaticVoid(
        kAgentClass, "onEvent", "(Ljava/lang/String;Ljava/lang/String;)V", { strEventId, strLabel });
}

void CUMengAgent::OnEventBegin(const StringT& strEventId)
{
    QoJniCallStaticVoid(kAgentClass, "onEventBegin", "(Ljava/lang/String;)V", { strEventId });
}

void CUMengAgent::OnEventEnd(const StringT& strEventId)
{
    QoJniCallStaticVoid(kAgentClass, "onEventEnd", "(Ljava/lang/String;)V", { strEventId });
}

void CUMengAgent::OnEventDuration(const StringT& strEventId, int32_t nDuration)
{
    QoJniCallStaticVoid(kAgentClass, "onEventDuration", "(Ljava/lang/String;J)V",
        { strEventId, static_cast<int64_t>(nDuration) });
}

void CUMengAgent::OnEventDuration(const StringT& strEventId, const StringT& strLabel, int32_t nDuration)
{
    QoJniCallStaticVoid(kAgentClass, "onEventDuration", "(Ljava/lang/String;Ljava/lang/String;J)V",
        { strEventId, strLabel, static_cast<int64_t>(nDuration) });
}

void CUMengAgent::OnKVEventBegin(const StringT& strEventId, const StringT& strKey, const StringT& strValue)
{
    QoJniCallStaticVoid(kAgentClass, "onKVEventBegin",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", { strEventId, strKey, strValue });
}

void CUMengAgent::OnKVEventEnd(const StringT& strEventId, const StringT& strKey)
{
    QoJniCallStaticVoid(
        kAgentClass, "onKVEventEnd", "(Ljava/lang/String;Ljava/lang/String;)V", { strEventId, strKey });
}
