/*
 * Carries one non-blocking IPv4 TCP connection, with a queue for bytes the kernel has not yet
 * accepted and a buffer for bytes not yet cut into packets. Connect creates the descriptor and
 * starts the attempt; the owner learns the outcome from select. Send writes at once when nothing
 * is queued, and HandleSending pushes the rest out later. Recv fills the buffer and RecvPackages
 * then cuts it, so the two are called in turn to keep the buffer bounded. A false answer from
 * Send, HandleSending or Recv means the connection is finished and the owner should drop the
 * socket.
 */
#include "QoSocket.h"

#include "IQoMemery.h"
#include "QoCheck.h"
#include "QoLog.h"
#include "QoUtil.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const size_t kReadBlock = 4096;

// The peer may reset the connection at any moment: a failed write must come
// back as an error even where no SIGPIPE handler stands.
ssize_t SendBytes(int handle, const char* data, size_t size)
{
    // May accept fewer bytes than asked; both callers keep the remainder queued.
    return send(handle, data, size, MSG_NOSIGNAL);
}

} // namespace

CQoSocket* CQoSocket::Create()
{
    return QO_NEW(CQoSocket);
}

CQoSocket::CQoSocket()
    : m_nSockId(-1)
    , m_hSocket(-1)
    , m_nRecvStart(0)
    , m_nScanned(0)
    , m_nPeakBuffered(0)
    , m_lpGetPacketSizeFunc(nullptr)
{
}

CQoSocket::~CQoSocket()
{
    Close();
}

bool CQoSocket::InitSocket(int nSockId, lpGetPacketSizeFunc func)
{
    QO_IF_NOT_TEXT(func, "lpGetPacketSizeFunc") return false;
    m_hSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_hSocket < 0) {
        m_hSocket = -1;
        WriteLog("QoNet: Socket init Error! Code:%d.", errno);
        return false;
    }
    // All zero turns lingering off: close returns at once and the kernel goes on sending what it
    // still holds. A failure here is only logged, while failing to set a buffer size gives up the
    // socket.
    struct linger lingerOff = {};
    if (setsockopt(m_hSocket, SOL_SOCKET, SO_LINGER, &lingerOff, sizeof(lingerOff)) != 0)
        WriteLog("QoNet: SetSockOpt[SO_LINGER] Error! Code:%d.", errno);
    int size = 65536;
    // Set before connecting, because TCP settles its window scaling during the handshake.
    if (setsockopt(m_hSocket, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) != 0) {
        WriteLog("QoNet: SetSockOpt[SO_RCVBUF] Error! Code:%d.", errno);
        CloseHandle();
        return false;
    }
    size = 32768;
    if (setsockopt(m_hSocket, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size)) != 0) {
        WriteLog("QoNet: SetSockOpt[SO_SNDBUF] Error! Code:%d.", errno);
        CloseHandle();
        return false;
    }
    int nonBlocking = 1;
    // Has to precede connect, which would otherwise wait for the handshake. Recv also relies on
    // it, as its loop ends with EAGAIN once the kernel has no more data.
    ioctl(m_hSocket, FIONBIO, &nonBlocking);
    m_lpGetPacketSizeFunc = func;
    m_nSockId = nSockId;
    return true;
}

bool CQoSocket::Connect(int nSockId, const StringT& strHost, unsigned port, lpGetPacketSizeFunc func)
{
    if (!InitSocket(nSockId, func))
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    // The port must fit in 16 bits; the cast keeps the low ones, so 65616 would become 80.
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = inet_addr(strHost.c_str());
    // Not a dotted address, so the text is looked up as a host name. INADDR_NONE marks failure in
    // both steps.
    if (address.sin_addr.s_addr == INADDR_NONE) {
        CQoUtil* util = CQoUtil::GetSingleton();
        address.sin_addr.s_addr
            = util ? static_cast<in_addr_t>(util->GetHostAddrByName(strHost)) : INADDR_NONE;
        if (address.sin_addr.s_addr == INADDR_NONE) {
            CloseHandle();
            return false;
        }
    }
    // EINPROGRESS is the usual answer of a non-blocking connect, so true means started, not
    // connected.
    if (connect(m_hSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        && errno != EINPROGRESS && errno != EAGAIN) {
        WriteLog("QoNet: Connect failed! Code:%d. ", errno);
        CloseHandle();
        return false;
    }
    return true;
}

bool CQoSocket::Send(const std::vector<char>& rBuffer)
{
    QO_IF_NOT_TEXT(!rBuffer.empty(), "!rBuffer.empty()") return false;
    if (IsClosed())
        return false;
    CQoLockGuard hold(m_sendLock);
    // Bytes already wait, so new ones must line up behind them; writing directly would put them on
    // the stream ahead of older data.
    if (!m_sendBuffer.empty()) {
        m_sendBuffer.insert(m_sendBuffer.end(), rBuffer.begin(), rBuffer.end());
        return true;
    }
    ssize_t written = SendBytes(m_hSocket, rBuffer.data(), rBuffer.size());
    if (written < 0) {
        if (errno != EINTR && errno != EAGAIN) {
            WriteLog("QoNet: Send failed. Code:%d.", errno);
            return false;
        }
        // Nothing was taken but the connection still stands, so the whole buffer is queued below.
        written = 0;
    }
    // Keeps what the kernel did not take: if 600 of 1000 bytes were written, the last 400 are
    // queued and SendNeeded turns true. After a full write the range is empty.
    m_sendBuffer.insert(m_sendBuffer.end(), rBuffer.begin() + written, rBuffer.end());
    return true;
}

bool CQoSocket::HandleSending()
{
    if (IsClosed())
        return false;
    CQoLockGuard hold(m_sendLock);
    if (m_sendBuffer.empty())
        return true;
    // One write per call; what remains keeps SendNeeded true, and the next pass selects for
    // writing again.
    const ssize_t written = SendBytes(m_hSocket, m_sendBuffer.data(), m_sendBuffer.size());
    if (written < 0) {
        if (errno == EINTR || errno == EAGAIN)
            return true;
        WriteLog("QoNet: Send failed. Code:%d.", errno);
        return false;
    }
    m_sendBuffer.erase(m_sendBuffer.begin(), m_sendBuffer.begin() + written);
    return true;
}

bool CQoSocket::Recv()
{
    if (IsClosed())
        return false;
    const size_t nMaxUnit = IQoNetwork::GetMaxUnitLength();
    char block[kReadBlock];
    for (;;) {
        // Read outside the receive lock, which is taken only to append the block.
        const ssize_t got = recv(m_hSocket, block, sizeof(block), 0);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                return true;
            DbgPrtOut("QoNet: Recv failed! Code:%d.", errno);
            return false;
        }
        // The peer has shut down its side. Bytes read earlier stay in the buffer, so the caller
        // can still cut whole packets from them.
        if (got == 0) {
            DbgPrtOut("QoNet: Recv failed! Remote closed.");
            return false;
        }
        CQoLockGuard hold(m_recvLock);
        // Dropping the cut bytes only once they outnumber the uncut ones moves
        // each byte a bounded number of times.
        if (m_nRecvStart > 0 && m_nRecvStart >= m_recvBuffer.size() - m_nRecvStart) {
            // With 10000 bytes held and 6000 of them cut, 4000 are moved to the front; with only
            // 3000 cut, 7000 would have to move, so nothing happens yet.
            m_recvBuffer.erase(m_recvBuffer.begin(), m_recvBuffer.begin() + m_nRecvStart);
            m_nRecvStart = 0;
        }
        m_recvBuffer.insert(m_recvBuffer.end(), block, block + got);
        const size_t buffered = m_recvBuffer.size() - m_nRecvStart;
        if (buffered > m_nPeakBuffered)
            m_nPeakBuffered = buffered;
        // A short read means the kernel had no more just then. After a full block of 4096 the loop
        // tries again.
        if (static_cast<size_t>(got) < sizeof(block))
            return true;
        // The rest stays in the kernel until packets were cut: a peer sending
        // without end cannot make the buffer grow past one unit and one read.
        if (buffered > nMaxUnit)
            return true;
    }
}

// Appends every whole packet to `out` and its end offset to `ends`. Packets cut before an illegal
// one stay in both, so the caller can still deliver them.
bool CQoSocket::RecvPackages(std::vector<char>& out, std::vector<size_t>& ends)
{
    {
        // One hold for every packet: taking the lock per packet costs as much
        // as the cutting itself.
        CQoLockGuard hold(m_recvLock);
        const size_t nMaxUnit = IQoNetwork::GetMaxUnitLength();
        bool illegal = false;
        while (m_nRecvStart < m_recvBuffer.size()) {
            const size_t buffered = m_recvBuffer.size() - m_nRecvStart;
            const char* packet = m_recvBuffer.data() + m_nRecvStart;
            const int n = m_lpGetPacketSizeFunc ? m_lpGetPacketSizeFunc(packet, buffered, m_nScanned) : -1;
            // Beyond the longest unit the stream is illegal whatever the
            // function says, so no function can make the buffer grow without
            // bound.
            if (n < 0 || static_cast<size_t>(n) > nMaxUnit || (n == 0 && buffered > nMaxUnit)) {
                illegal = true;
                break;
            }
            // No end found yet, or the packet is incomplete: an answer of 500 with 300 bytes
            // waiting leaves all 300 for the next read, and m_nScanned keeps its progress.
            if (n == 0 || buffered < static_cast<size_t>(n))
                break;
            out.insert(out.end(), packet, packet + n);
            ends.push_back(out.size());
            // Cutting only advances the start. The buffer does not change inside the loop, so
            // `packet` stays valid while it is copied.
            m_nRecvStart += static_cast<size_t>(n);
            m_nScanned = 0;
        }
        // Everything was cut, so the buffer restarts at offset 0 without moving a byte.
        if (m_nRecvStart == m_recvBuffer.size()) {
            m_recvBuffer.clear();
            m_nRecvStart = 0;
        }
        if (!illegal)
            return true;
    }
    DbgPrtOut("QoNet: Illegal packet! Connection reset.");
    // Close takes the receive lock itself, so it is called only after the hold above has ended.
    Close();
    return false;
}

void CQoSocket::CloseHandle()
{
    if (m_hSocket != -1) {
        close(m_hSocket);
        // Makes a second call harmless: the destructor closes again after an illegal stream, and
        // the old number may by then belong to another descriptor.
        m_hSocket = -1;
    }
}

// Takes the two buffer locks one after the other, never nested. Unsent and uncut bytes are
// dropped; the peak survives.
void CQoSocket::Close()
{
    CloseHandle();
    {
        CQoLockGuard hold(m_sendLock);
        m_sendBuffer.clear();
    }
    CQoLockGuard hold(m_recvLock);
    m_recvBuffer.clear();
    m_nRecvStart = 0;
    m_nScanned = 0;
}

bool CQoSocket::SendNeeded()
{
    CQoLockGuard hold(m_sendLock);
    return !m_sendBuffer.empty();
}

size_t CQoSocket::GetBuffered()
{
    CQoLockGuard hold(m_recvLock);
    // Bytes before m_nRecvStart are already cut but still stored, so they are left out: 10000 held
    // with 6000 cut gives 4000.
    return m_recvBuffer.size() - m_nRecvStart;
}

size_t CQoSocket::GetPeakBuffered()
{
    CQoLockGuard hold(m_recvLock);
    return m_nPeakBuffered;
}
