#pragma once
// Analytics events for the host's UMeng bridge (com/velmora/impt/UMengAgent).
// A host without the class or the method drops the event. Game thread only.

#include "StringT.h"

#include <cstdint>

class CUMengAgent {
public:
    static void OnEvent(const StringT& strEventId);
    static void OnEvent(const StringT& strEventId, const StringT& strLabel);
    static void OnEventBegin(const StringT& strEventId);
    static void OnEventEnd(const StringT& strEventId);
    // The duration in milliseconds reaches Java as a long.
    static void OnEventDuration(const StringT& strEventId, int32_t nDuration);
    static void OnEventDuration(const StringT& strEventId, const StringT& strLabel, int32_t nDuration);
    static void OnKVEventBegin(const StringT& strEventId, const StringT& strKey, const StringT& strValue);
    static void OnKVEventEnd(const StringT& strEventId, const StringT& strKey);
};
