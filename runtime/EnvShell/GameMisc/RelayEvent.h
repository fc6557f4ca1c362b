#pragma once
// Host events in: the records the relay queues for the scripts, and the queue
// that delivers them once per process step, each to a handler registered for
// its id or else to the scripts' default callback. Game thread only: the queue
// takes no lock.

#include "StringT.h"
#include "TEvent.h"
#include "TSingleton.h"

#include <cstdint>
#include <deque>

enum {
    RELAY_EVENT_NONE = 0,
    RELAY_EVENT_LOGIN = 1, // first: result code, text: login data
    RELAY_EVENT_LOGOUT = 2,
    RELAY_EVENT_INPUT = 3, // first: keyboard shown (0/1), second: keyboard value
    RELAY_EVENT_AUTOPATCH = 4, // first: patch result (0 starts the scripts)
    RELAY_EVENT_APP_BUYED = 5, // text: payment data
    RELAY_EVENT_DEVICE_TOKEN = 6, // first: DEVICE_TOKEN_*, text: token
    RELAY_EVENT_START_INDICATOR = 7,
    RELAY_EVENT_STOP_INDICATOR = 8,
    RELAY_EVENT_SERVER_LST = 9, // text: server list
    RELAY_EVENT_ENTER_BACKGROUND = 10,
    RELAY_EVENT_ENTER_FOREGROUND = 11,
    RELAY_EVENT_CLOSE_CALLBOARD = 12,
    RELAY_EVENT_TRANSMIT = 13, // first, second: host values, text: payload
    RELAY_EVENT_FB_SHARE_RST = 14, // text: share result
};

// Token states of RELAY_EVENT_DEVICE_TOKEN.
enum {
    DEVICE_TOKEN_FAIL = 0,
    DEVICE_TOKEN_REGISTER = 1,
    DEVICE_TOKEN_LAUNCH = 2,
    DEVICE_TOKEN_RECEIVE = 3,
};

// Network states the host reports.
enum {
    NETWORK_NONE = 0,
    NETWORK_WIFI = 1,
    NETWORK_MOBILE = 2,
    NETWORK_OTHER = 3,
};

// One host event.
class QoRelayEvtArgs : public QoEvtArgs {
public:
    QoRelayEvtArgs() = default;
    QoRelayEvtArgs(int32_t nType, int32_t nFirst, int32_t nSecond, const StringT& strData)
        : QoEvtArgs(nType)
        , nParam1(nFirst)
        , nParam2(nSecond)
        , strParam(strData)
    {
    }

    int32_t nParam1 = 0;
    int32_t nParam2 = 0;
    StringT strParam;
};

// Where the relay hands its records. The caller does not own the listener.
class IRelayEventListener {
public:
    // Accepts a copy of the record; 1.
    virtual int32_t OnRelayEvent(const QoRelayEvtArgs& rArgs) = 0;
    // Delivers what is queued; 1.
    virtual int32_t OnProcess() = 0;
    virtual ~IRelayEventListener() { }
};

class CRelayEvent : public IRelayEventListener, public TSingleton<CRelayEvent> {
public:
    CRelayEvent() = default;
    // The handlers go, then the records still queued are dropped.
    ~CRelayEvent() override;
    CRelayEvent(const CRelayEvent&) = delete;
    CRelayEvent& operator=(const CRelayEvent&) = delete;

    // Appends a copy to the back of the queue; 1.
    int32_t OnRelayEvent(const QoRelayEvtArgs& rArgs) override;
    // Until the queue is empty (records queued meanwhile included): the front
    // record goes to its registered handler; when none takes it (answer 0) to
    // the scripts' default callback for its id, if the id has one. 1.
    int32_t OnProcess() override;

    // One handler per id; a later registration replaces. The set is made on
    // first use; 0 when it cannot be, and the owned form's handler then stays
    // the caller's.
    int32_t RegisterEvent(int32_t nEventId, const QoEvtFunc& rHandler);
    int32_t RegisterEvent(int32_t nEventId, QoEvtFunc* pHandler);
    // The registered handler's answer; 0 without one.
    int32_t FireEvent(QoEvtArgs& rArgs);
    // Destroys the handlers.
    void OnDestory();

    // Records waiting to be delivered.
    size_t GetQueuedCount() const { return m_queue.size(); }

private:
    CQoEvtSet* EventSet();
    static void DispatchDefault(const QoRelayEvtArgs& rArgs);

    CQoEvtSet* m_pEvtSet = nullptr;
    std::deque<QoRelayEvtArgs> m_queue;
};
