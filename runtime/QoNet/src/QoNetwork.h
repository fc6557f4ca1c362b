#pragma once
// The network behind IQoNetwork: the socket table, the network thread's
// select passes and the event queue the game thread drains.
//
// Lock order: m_tableLock, then the event queue's own lock (Disconnect and
// the network thread's pass hold the table lock while they queue or discard
// events); a socket's buffer locks are innermost. The thread's own lock is
// never taken while the table lock is held. ProcessSocket holds only the
// queue's lock, and only while it takes an event off the queue; listeners run
// with no lock held.
//
// The thread suspends itself when a pass finds no socket to serve, and then
// looks at the table once more: a Connect that inserted its socket before
// that look is seen by it, one that inserts after it finds the thread
// suspended and resumes it, so no socket is left unserved.
//
// Seams for tests (not reachable from scripts): the pass counter, the pass
// hook (at a pass's start, between "no sockets found" and Suspend, and after
// select), the
// socket limit, the receive-buffer peak and the count of queued events.

#include "IQoNetwork.h"
#include "IQoThread.h"
#include "QoLock.h"
#include "TQoHandoffQueue.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <sys/select.h>
#include <vector>

class CQoSocket;

class CQoNetwork : public IQoNetwork, public IQoThreadListener {
public:
    struct SOCKET_ITEM {
        bool ready = false; // the connect completed successfully
        CQoSocket* socket = nullptr; // owned
        // The connect failed: the socket goes into no set until Disconnect,
        // since a refused socket stays writable and a second look at SO_ERROR
        // would read 0.
        bool failed = false;
        // Tells this socket from a later one of the same id and descriptor
        // number in the pass that selected on it.
        uint64_t serial = 0;
    };

    enum : uint8_t { EVT_DATA_READ = 1, EVT_DATA_CONNECT = 2, EVT_DATA_CLOSED = 3 };

    struct EVT_DATA {
        uint8_t kind = 0;
        int32_t nSockId = -1;
        int32_t error = 0; // SO_ERROR of a connect event
        std::vector<char> Buffer; // one packet of a data event
    };

    struct EvtDeleter {
        void operator()(EVT_DATA* pEvtData) const;
    };
    using EvtPtr = std::unique_ptr<EVT_DATA, EvtDeleter>;

    // Where the network thread calls the pass hook.
    enum HOOK_POINT { HOOK_PASS_BEGIN, HOOK_BEFORE_SUSPEND, HOOK_AFTER_SELECT };
    using PassHook = void (*)(HOOK_POINT point, void* context);

    CQoNetwork();
    // Joins the network thread, then closes every socket and drops every event.
    ~CQoNetwork() override;

    // A second Init keeps the thread and replaces the listeners.
    bool Init(Listener* pListener, HttpListener* pHttpListener) override;
    bool Connect(int nSockId, const StringT& strHost, unsigned port, lpGetPacketSizeFunc func) override;
    void CloseAll() override;
    bool Disconnect(int nSockId) override;
    bool IsReady(int nSockId) override;
    bool SendMsg(int nSockId, const std::vector<char>& buffer) override;
    void Process() override;
    void ClearEvtData() override;
    Listener* GetListener() override { return m_pListener; }
    void SetListener(Listener* pListener) override { m_pListener = pListener; }
    void EnableThruput(bool bEnable) override;
    void GetThruput(unsigned& received, unsigned& sent) override;

    // Discards the queued events of one id, keeping the order of the rest.
    void ClearEvtData(int nSockId);
    // Whether a socket of that id is in the table (the pointer is not for
    // use: the network thread may free it at any time).
    CQoSocket* GetSocketById(int nSockId);
    size_t GetSocketCount();
    // One finished HTTP request, then one socket event, to the listeners.
    void ProcessSocket();
    void ProcessHttp();
    void Destory();

    void OnThreadCreateEvent(IQoThread*) override { }
    void OnThreadProcessEvent(IQoThread* thread) override;
    void OnThreadDestroyEvent(IQoThread*) override { }

    // ---- Seams for tests ----

    // Passes the network thread has begun.
    uint64_t GetPassCount() const { return m_nPasses.load(); }
    // Called on the network thread with no lock held: at the start of every
    // pass, after a pass found no socket to serve and before the thread
    // suspends, and after a select that reported a descriptor. Null removes it; a pass that already took the
    // old hook may still call it once.
    void SetPassHook(PassHook hook, void* context);
    // Connect refuses a socket once the table holds nLimit - 1 (FD_SETSIZE by
    // default). The descriptor check stops a real program first, since every
    // socket takes a descriptor below FD_SETSIZE; a smaller limit reaches
    // this check.
    void SetSocketLimit(size_t nLimit) { m_nSocketLimit = nLimit; }
    // The most bytes any socket's receive buffer held uncut after a read.
    size_t GetPeakBuffered() const { return m_nPeakBuffered.load(); }
    // Events queued and not yet delivered.
    size_t GetEventCount() const { return m_events.Size(); }
    // The network thread, null before Init.
    IQoThread* GetThread() const { return m_pThread; }

    static CQoNetwork* s_singleton;

private:
    // A socket put into the sets of a pass.
    struct SELECTED {
        int nSockId;
        uint64_t serial;
        int handle;
    };
    using SocketTable = std::map<int32_t, SOCKET_ITEM>;

    EvtPtr NewEvtData(uint8_t kind, int nSockId, int error);
    // Queues the event at the tail; null does nothing.
    void OnEventData(EvtPtr pEvtData);
    // Builds the sets of the sockets to serve (table lock held); answers the
    // highest descriptor. Missing and closed sockets are reaped.
    int GetSocketSet(fd_set& readSet, fd_set& writeSet, std::vector<SELECTED>& selected);
    // Whether some socket would go into a set (table lock held).
    bool HasSocketToServe() const;
    // The steps of a pass, table lock held.
    void OnEventConnect(SOCKET_ITEM& item);
    bool OnEventSend(SOCKET_ITEM& item);
    bool OnEventRecv(SOCKET_ITEM& item);
    // Queues the closed event and removes the entry; answers the next one.
    SocketTable::iterator OnEventClose(SocketTable::iterator entry);
    // Wakes the network thread from its select.
    void Wake();
    void DrainWake();
    void CallPassHook(HOOK_POINT point);

    bool m_bInit;
    IQoThread* m_pThread;
    SocketTable m_sockets;
    CQoLock m_tableLock; // guards m_sockets, m_nNextSerial and every call into a socket
    TQoHandoffQueue<EvtPtr> m_events; // its own lock is the event-queue lock
    std::atomic<bool> m_bThruput;
    std::atomic<uint32_t> m_nRecvBytes;
    std::atomic<uint32_t> m_nSendBytes;
    Listener* m_pListener;
    HttpListener* m_pHttpListener;
    uint64_t m_nNextSerial;
    int m_wakeFds[2]; // a pipe: a byte in it ends the thread's select
    std::atomic<uint64_t> m_nPasses;
    CQoLock m_hookLock; // guards m_passHook and m_passHookContext as a pair
    PassHook m_passHook;
    void* m_passHookContext;
    std::atomic<size_t> m_nPeakBuffered;
    std::atomic<size_t> m_nSocketLimit;
};
