#pragma once
// Requests out: scripts fire reflect events, and the handler registered for
// the event's id does the platform work (the host callbacks call the Java
// host). Game thread only.

#include "StringT.h"
#include "TEvent.h"
#include "TSingleton.h"

#include <cstdint>

enum {
    REFLECT_EVENT_NONE = 0,
    REFLECT_EVENT_LOGIN = 1,
    REFLECT_EVENT_LOGIN_COMPLETE = 2,
    REFLECT_EVENT_LOGOUT = 3,
    REFLECT_EVENT_EXIT = 4,
    REFLECT_EVENT_PAY = 5,
    REFLECT_EVENT_FOUCSVIEW_CHANGED = 6, // QoEditReflectEvtArgs
    REFLECT_EVENT_EDIT_CHG_POS = 7, // QoEditReflectEvtArgs
    REFLECT_EVENT_OPEN_URL = 8,
    REFLECT_EVENT_ENTER_PLATFORM = 9,
    REFLECT_EVENT_UPDATE_MEMORY = 10,
    REFLECT_EVENT_CHECK_UPDATE = 11,
    REFLECT_EVENT_CHECK_NETWORK = 12,
    REFLECT_EVENT_WEIBO_SHARE = 13,
    REFLECT_EVENT_KEEP_SCREEN_ON = 14, // first: keep on (non-zero)
    REFLECT_EVENT_INIT_SDK = 15,
    REFLECT_EVENT_CALLBOARD = 16,
    REFLECT_EVENT_SEND_PLAYER_INFO = 17,
    REFLECT_EVENT_BIND_ACCOUNT = 18,
    REFLECT_EVENT_DEL_ACCOUNT = 19,
    REFLECT_EVENT_QUERY_SERVERLST = 20,
    REFLECT_EVENT_CLOSE_CALLBOARD = 21,
    REFLECT_EVENT_OPEN_URL_IN_RECT = 22,
    REFLECT_EVENT_CLOSE_WEBPAGE = 23,
    REFLECT_EVENT_POP_ADVERT = 24,
    REFLECT_EVENT_CHECK_SDK_FUNC = 25,
    REFLECT_EVENT_FB_SHARE = 26,
};

// A script request; missing values are 0 and empty text.
class QoReflectEvtArgs : public QoEvtArgs {
public:
    QoReflectEvtArgs() = default;
    explicit QoReflectEvtArgs(int32_t nType)
        : QoEvtArgs(nType)
    {
    }
    QoReflectEvtArgs(int32_t nType, int32_t nFirst)
        : QoEvtArgs(nType)
        , nParam1(nFirst)
    {
    }
    QoReflectEvtArgs(int32_t nType, int32_t nFirst, int32_t nSecond)
        : QoEvtArgs(nType)
        , nParam1(nFirst)
        , nParam2(nSecond)
    {
    }
    QoReflectEvtArgs(int32_t nType, int32_t nFirst, int32_t nSecond, const StringT& strText)
        : QoEvtArgs(nType)
        , nParam1(nFirst)
        , nParam2(nSecond)
        , strParam(strText)
    {
    }

    int32_t nParam1 = 0;
    int32_t nParam2 = 0;
    StringT strParam;
};

// The record the two edit-box events expect.
class QoEditReflectEvtArgs : public QoEvtArgs {
public:
    QoEditReflectEvtArgs() = default;
    QoEditReflectEvtArgs(int32_t nType, int32_t nFirst, int32_t nSecond, int32_t nThird, int32_t nFourth,
        const StringT& strText)
        : QoEvtArgs(nType)
        , nParam1(nFirst)
        , nParam2(nSecond)
        , nParam3(nThird)
        , nParam4(nFourth)
        , strParam(strText)
    {
    }

    int32_t nParam1 = 0;
    int32_t nParam2 = 0;
    int32_t nParam3 = 0;
    int32_t nParam4 = 0;
    StringT strParam;
};

class CReflectSystem : public TSingleton<CReflectSystem> {
public:
    // Hooks OnUpdateMemory to CQoUtil's memory event (id 0).
    CReflectSystem();
    // Unhooks it again (when the hook is still the one CQoUtil holds), then
    // destroys the handlers.
    ~CReflectSystem();
    CReflectSystem(const CReflectSystem&) = delete;
    CReflectSystem& operator=(const CReflectSystem&) = delete;

    // Registers a copy; the set is made on first use. 0 when it cannot be.
    int32_t RegisterEvent(int32_t nEventId, const QoEvtFunc& rHandler);
    // The registered handler's answer; 0 without one.
    int32_t FireEvent(QoEvtArgs& rArgs);
    // Copies every handler into `rTarget`; 0 when there are none to copy.
    int32_t CloneEvent(CQoEvtSet& rTarget) const;
    // Copies every handler of `rSource` in; 0 when the set cannot be made.
    int32_t SetEvent(const CQoEvtSet& rSource);

    // Fires REFLECT_EVENT_UPDATE_MEMORY; the handler's answer.
    int32_t OnUpdateMemory(QoEvtArgs& rArgs);
    // Accepted and dropped.
    bool OnProcEditFoucs(QoEvtArgs& rArgs);
    bool OnProcEditChgPos(QoEvtArgs& rArgs);

private:
    class MemoryHook;
    CQoEvtSet* EventSet();
    void HookMemoryEvent();
    void UnhookMemoryEvent();

    CQoEvtSet* m_pEvtSet = nullptr;
    // The handler CQoUtil owns for its memory event while it is ours; cleared
    // by the handler itself when CQoUtil destroys or replaces it.
    MemoryHook* m_pMemoryHook = nullptr;
};
