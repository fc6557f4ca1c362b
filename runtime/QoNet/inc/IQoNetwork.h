#pragma once
// The game's network: non-blocking TCP client sockets keyed by a caller-chosen
// id, served by one network thread that connects, writes, reads and cuts the
// stream into packets, and an event queue the game thread drains one event
// per frame. Each frame also hands over one finished HTTP request.
//
// Lock order: the socket-table lock, then the event-queue lock; a socket's own
// send and receive buffer locks are innermost and never held while waiting
// for another lock.

#include "StringT.h"

#include <cstddef>
#include <vector>

// The length of the first packet in the `nSize` bytes at `pData` (it may
// exceed `nSize`: the socket then waits for more), 0 when it cannot be told
// yet, negative for an illegal stream (the connection is reset). `pData` holds
// every byte received and not yet cut, the first packet's first byte first;
// the socket hands a window of its receive buffer rather than a vector, so
// cutting a packet never moves the bytes behind it. Runs on the network thread
// under the socket's receive-buffer lock and must not call into the network.
//
// `nScanned` lives in the socket: how many leading bytes of `pData` an earlier
// call already looked at and found to hold no packet end, 0 for a fresh
// packet. A function that searches the stream for a terminator resumes there
// and stores how far it got, so a long unit is not rescanned on every read; a
// function that does not need it leaves it alone. The socket sets it back to 0
// whenever a packet is cut.
//
// The socket also enforces GetMaxUnitLength(): an answer above it, or 0 while
// more than that many bytes wait, resets the connection as a negative answer
// does.
using lpGetPacketSizeFunc = int (*)(const char* pData, size_t nSize, size_t& nScanned);

class IQoNetwork {
public:
    // Called on the game thread during Process.
    class Listener {
    public:
        virtual void OnNetworkConnected(int nSockId, bool bConnected) = 0;
        // One packet, exactly as the packet-size function cut it.
        virtual void OnNetworkRead(int nSockId, const std::vector<char>& buffer) = 0;
        // The network side closed the connection (never after Disconnect).
        virtual void OnNetworkClosed(int nSockId) = 0;

    protected:
        ~Listener() = default;
    };

    // Called on the game thread during Process with one finished HTTP request.
    class HttpListener {
    public:
        virtual void OnHttpRespose(unsigned uReqId, const std::vector<char>& buffer) = 0;
        virtual void OnHttpError(unsigned uReqId, int nErrorCode) = 0;

    protected:
        ~HttpListener() = default;
    };

    // Creates the process-wide network; a second call while one exists reports
    // "*ASSERT(!CQoNetwork::s_singleton) in %d line of %s*", keeps it and
    // answers false. Game thread.
    static bool CreateInstance();
    // The network, null when none.
    static IQoNetwork* GetInstance();
    // Joins the network thread (woken from its select, so at once), closes
    // every socket, frees the network.
    static void ReleaseInstance();

    // Seam (a setting of the host program, not reachable from scripts): the
    // longest unit a packet-size function accepts, 16 MiB by default; above it
    // the function answers negative and the connection is reset. Any thread.
    static void SetMaxUnitLength(size_t nBytes);
    static size_t GetMaxUnitLength();

    virtual ~IQoNetwork() = default;
    // Installs the do-nothing SIGPIPE handler and creates the suspended network
    // thread; `pListener` is required, `pHttpListener` may be null.
    virtual bool Init(Listener* pListener, HttpListener* pHttpListener) = 0;
    // Starts connecting; true means in progress, the outcome comes as a
    // connect event.
    virtual bool Connect(int nSockId, const StringT& strHost, unsigned port, lpGetPacketSizeFunc func) = 0;
    // Closes every socket; queued events stay and are still delivered.
    virtual void CloseAll() = 0;
    // Closes one socket and discards its queued events; no closed event.
    virtual bool Disconnect(int nSockId) = 0;
    virtual bool IsReady(int nSockId) = 0;
    // Sends on a ready socket; a failed send disconnects it and queues one
    // closed event.
    virtual bool SendMsg(int nSockId, const std::vector<char>& buffer) = 0;
    // One finished HTTP request, then one socket event, to the listeners.
    virtual void Process() = 0;
    // Discards every queued event.
    virtual void ClearEvtData() = 0;
    virtual Listener* GetListener() = 0;
    virtual void SetListener(Listener* pListener) = 0;
    // Disabling also zeroes both counters.
    virtual void EnableThruput(bool bEnable) = 0;
    virtual void GetThruput(unsigned& received, unsigned& sent) = 0;
};
