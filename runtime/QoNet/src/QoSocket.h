#pragma once
// One non-blocking TCP client connection of the network: connect, the send
// buffer behind the direct-write fast path, 4 KiB reads into the receive
// buffer and cutting that buffer into packets with the caller's packet-size
// function.
//
// Threads: the game thread calls Connect and Send; the network thread calls
// HandleSending, Recv and RecvPackage; the network keeps every call of both
// under its socket-table lock, which also guards the descriptor. The two
// buffer locks are innermost.

#include "IQoNetwork.h"
#include "QoLock.h"
#include "StringT.h"

#include <cstddef>
#include <vector>

class CQoSocket {
public:
    // A new socket allocated through the tracker (path QoNet/src/QoSocket);
    // null when it cannot be. Freed with QoDelete.
    static CQoSocket* Create();

    CQoSocket();
    // Closes the descriptor.
    ~CQoSocket();
    CQoSocket(const CQoSocket&) = delete;
    CQoSocket& operator=(const CQoSocket&) = delete;

    // Creates the socket and starts connecting to `strHost` (a dotted quad, or
    // a name resolved through CQoUtil). True while the connect is in progress
    // or done; false with the socket closed otherwise.
    bool Connect(int nSockId, const StringT& strHost, unsigned port, lpGetPacketSizeFunc func);
    // Writes what it can now and keeps the rest, in order, for HandleSending.
    // False when the socket is closed or the write failed.
    bool Send(const std::vector<char>& rBuffer);
    // Writes as much of the send buffer as the socket takes. False when the
    // socket is closed or the write failed.
    bool HandleSending();
    // Reads until the socket has nothing more, or until the receive buffer
    // holds more than the longest unit (the rest waits for the next pass).
    // False when the socket is closed, the read failed or the peer closed;
    // the bytes read before stay buffered so whole packets can still be cut.
    bool Recv();
    // Cuts every whole packet from the front of the receive buffer, in
    // order: each is appended to `out` and its end offset in `out` to `ends`.
    // False for an illegal stream, which also closes the socket ("QoNet:
    // Illegal packet! Connection reset."); the packets before it are cut.
    bool RecvPackages(std::vector<char>& out, std::vector<size_t>& ends);
    // Closes the descriptor and empties both buffers.
    void Close();
    bool IsClosed() const { return m_hSocket == -1; }
    // Whether bytes wait in the send buffer.
    bool SendNeeded();
    int GetHandle() const { return m_hSocket; }
    int GetSockId() const { return m_nSockId; }

    // Seams: the bytes the receive buffer holds uncut, now and at most.
    size_t GetBuffered();
    size_t GetPeakBuffered();

private:
    bool InitSocket(int nSockId, lpGetPacketSizeFunc func);
    void CloseHandle();

    int m_nSockId;
    int m_hSocket;
    CQoLock m_sendLock; // guards m_sendBuffer
    std::vector<char> m_sendBuffer;
    CQoLock m_recvLock; // guards m_recvBuffer, m_nRecvStart, m_nScanned, m_nPeakBuffered
    // Bytes before m_nRecvStart are already cut.
    std::vector<char> m_recvBuffer;
    size_t m_nRecvStart;
    size_t m_nScanned; // the packet-size function's, for the packet at m_nRecvStart
    size_t m_nPeakBuffered;
    lpGetPacketSizeFunc m_lpGetPacketSizeFunc;
};
