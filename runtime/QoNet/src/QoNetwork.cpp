/*
 * Runs the game's TCP connections on one network thread and hands the results to the game thread
 * as queued events. Connect puts a socket in the table and resumes or wakes the thread. Each pass
 * then builds select sets from the table, waits without the lock, and turns connects, reads and
 * closes into events that Process delivers one at a time. The table lock covers the socket calls
 * and every queuing of an event, so removing a socket and dropping its events is one step to the
 * other thread. Init must succeed before Connect. A pipe cuts the select short whenever the table
 * or a send queue changes.
 */
#include "QoNetwork.h"

#include "IQoHttp.h"
#include "IQoMemery.h"
#include "QoCheck.h"
#include "QoLog.h"
#include "QoSocket.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

CQoNetwork* CQoNetwork::s_singleton = nullptr;

namespace {

// 16777216 bytes. Atomic because any thread may set it while the network thread reads it; a socket
// loads it once per read and once per cutting run, so a change takes effect at the next one.
std::atomic<size_t> s_nMaxUnitLength { 16u * 1024u * 1024u };

// The empty body is enough: the default action of SIGPIPE ends the process. A handler, unlike
// SIG_IGN, also falls back to the default in a program started with exec.
void IgnorePipeSignal(int) { }

} // namespace

bool IQoNetwork::CreateInstance()
{
    // Replacing a running network would leak it together with its thread.
    if (CQoNetwork::s_singleton) {
        QO_ASSERT(!CQoNetwork::s_singleton);
        return false;
    }
    CQoNetwork::s_singleton = QO_NEW(CQoNetwork);
    return CQoNetwork::s_singleton != nullptr;
}

IQoNetwork* IQoNetwork::GetInstance()
{
    return CQoNetwork::s_singleton;
}

void IQoNetwork::ReleaseInstance()
{
    QoDelete(CQoNetwork::s_singleton);
    CQoNetwork::s_singleton = nullptr;
}

void IQoNetwork::SetMaxUnitLength(size_t nBytes)
{
    s_nMaxUnitLength = nBytes;
}

size_t IQoNetwork::GetMaxUnitLength()
{
    return s_nMaxUnitLength;
}

// Events are made with QO_NEW, so the smart pointer has to release them through QoDelete instead
// of its default delete.
void CQoNetwork::EvtDeleter::operator()(EVT_DATA* pEvtData) const
{
    QoDelete(pEvtData);
}

// No thread, pipe or listener exists yet; -1 marks a missing pipe end, and Wake does nothing while
// it stands.
CQoNetwork::CQoNetwork()
    : m_bInit(false)
    , m_pThread(nullptr)
    , m_bThruput(false)
    , m_nRecvBytes(0)
    , m_nSendBytes(0)
    , m_pListener(nullptr)
    , m_pHttpListener(nullptr)
    , m_nNextSerial(0)
    , m_wakeFds { -1, -1 }
    , m_nPasses(0)
    , m_passHook(nullptr)
    , m_passHookContext(nullptr)
    , m_nPeakBuffered(0)
    , m_nSocketLimit(FD_SETSIZE)
{
}

CQoNetwork::~CQoNetwork()
{
    if (m_pThread) {
        // Ends a select in progress, so that the join does not have to wait for its timeout. The
        // table is emptied only after the join, when no pass can be using a socket.
        Wake();
        IQoThread::DestroyThread(m_pThread);
        m_pThread = nullptr;
    }
    Destory();
    // The pipe goes last because Destory still calls Wake through CloseAll; a write after the
    // close could land in an unrelated file that was given the same number.
    for (int& fd : m_wakeFds) {
        if (fd != -1)
            close(fd);
        fd = -1;
    }
}

bool CQoNetwork::Init(Listener* pListener, HttpListener* pHttpListener)
{
    QO_IF_NOT_RETURN(pListener, false);
    // Installed over whatever stands (the script libraries may have set
    // "ignore"): a write to a reset connection fails with EPIPE either way,
    // and a handler of ours stands after every boot.
    struct sigaction action = {};
    action.sa_handler = &IgnorePipeSignal;
    sigemptyset(&action.sa_mask);
    // Restartable calls resume after the signal. select is not one of them: it fails with EINTR,
    // and the pass simply ends and starts over.
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
    if (!m_pThread) {
        // Without the pipe the thread still runs, answering a Connect or a
        // queued send within its select's timeout instead of at once.
        int fds[2];
        // A pipe left by an earlier Init whose thread could not be created is used again. Both
        // ends must be non-blocking: DrainWake reads until nothing is left, and Wake may run under
        // the table lock.
        if (m_wakeFds[0] == -1 && pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            // Only the read end goes into an fd_set, so only its number has to fit.
            if (fds[0] < FD_SETSIZE) {
                m_wakeFds[0] = fds[0];
                m_wakeFds[1] = fds[1];
            } else {
                close(fds[0]);
                close(fds[1]);
            }
        }
        m_pThread = IQoThread::CreateThread(this, true, 10);
        QO_IF_NOT_RETURN(m_pThread, false);
    }
    m_pListener = pListener;
    m_pHttpListener = pHttpListener;
    m_bInit = true;
    return true;
}

bool CQoNetwork::Connect(int nSockId, const StringT& strHost, unsigned port, lpGetPacketSizeFunc func)
{
    QO_IF_NOT_RETURN(m_bInit, false);
    QO_IF_NOT_RETURN(nSockId >= 0, false);
    // Counts the new socket as well: with a limit of 1024 a table of 1022 still takes one more, a
    // table of 1023 does not.
    QO_IF_NOT_TEXT(
        this->GetSocketCount() + 1 < m_nSocketLimit.load(), "this->GetSocketCount() + 1 < FD_SETSIZE")
    {
        return false;
    }
    QO_IF_NOT_TEXT(NULL == this->GetSocketById(nSockId), "NULL == this->GetSocketById( nSockId )")
    {
        return false;
    }
    // The socket is set up and its host looked up before the table lock is taken, so a slow lookup
    // does not hold up a pass or a send. Until the insertion below this function owns the socket
    // and must free it on every failure.
    CQoSocket* pSocket = CQoSocket::Create();
    QO_IF_NOT_RETURN(pSocket, false);
    if (!pSocket->Connect(nSockId, strHost, port, func)) {
        QoDelete(pSocket);
        return false;
    }
    // A descriptor past the end of fd_set would be written outside it.
    const int nSock = pSocket->GetHandle();
    QO_IF_NOT(nSock < FD_SETSIZE)
    {
        QoDelete(pSocket);
        return false;
    }
    {
        // The id was checked under an earlier hold, so two threads must not connect the same id at
        // once: the second insertion would overwrite the first owned pointer.
        CQoLockGuard hold(m_tableLock);
        SOCKET_ITEM& item = m_sockets[nSockId];
        item.socket = pSocket;
        item.serial = ++m_nNextSerial;
    }
    // A suspended thread needs Resume, a thread waiting in select needs the pipe byte; together
    // they cover both states.
    if (m_pThread->IsSuspend())
        m_pThread->Resume();
    Wake();
    return true;
}

void CQoNetwork::CloseAll()
{
    // A pass may be inside select on these descriptors. When it takes the lock afterwards it finds
    // no entry for them and ignores the result.
    CQoLockGuard hold(m_tableLock);
    for (auto& entry : m_sockets)
        QoDelete(entry.second.socket);
    m_sockets.clear();
    Wake();
}

bool CQoNetwork::Disconnect(int nSockId)
{
    CQoLockGuard hold(m_tableLock);
    auto found = m_sockets.find(nSockId);
    if (found == m_sockets.end())
        return false;
    QoDelete(found->second.socket);
    m_sockets.erase(found);
    // Done under the same hold as the erase. The network thread queues events only with the table
    // lock held, so none for this id can slip in after the discard.
    ClearEvtData(nSockId);
    // The thread lets go of the socket and, without others, suspends now
    // rather than after its select's timeout.
    Wake();
    return true;
}

bool CQoNetwork::IsReady(int nSockId)
{
    CQoLockGuard hold(m_tableLock);
    auto found = m_sockets.find(nSockId);
    return found != m_sockets.end() && found->second.ready;
}

bool CQoNetwork::SendMsg(int nSockId, const std::vector<char>& buffer)
{
    QO_IF_NOT_TEXT(!buffer.empty(), "!rBuffer.empty()") return false;
    bool bQueued = false;
    {
        // Held across the send: the network thread cannot free the socket
        // between the lookup and the write.
        CQoLockGuard hold(m_tableLock);
        auto found = m_sockets.find(nSockId);
        if (found == m_sockets.end() || !found->second.ready || !found->second.socket)
            return false;
        // Counts the whole buffer before the send, whether it goes out now, stays queued or fails.
        if (m_bThruput)
            m_nSendBytes += static_cast<uint32_t>(buffer.size());
        CQoSocket* pSocket = found->second.socket;
        if (!pSocket->Send(buffer)) {
            QoDelete(pSocket);
            m_sockets.erase(found);
            // The discard has to come before the closed event is queued, or it would remove that
            // event too. Packets of this id not yet delivered are lost here.
            ClearEvtData(nSockId);
            OnEventData(NewEvtData(EVT_DATA_CLOSED, nSockId, 0));
            return false;
        }
        // Asked while the lock is held, since the socket may be freed as soon as it is released.
        bQueued = pSocket->SendNeeded();
    }
    // Bytes left behind go out once the thread selects on the socket for
    // writing, which its current select does not.
    if (bQueued)
        Wake();
    return true;
}

void CQoNetwork::Process()
{
    ProcessHttp();
    ProcessSocket();
}

void CQoNetwork::ClearEvtData()
{
    m_events.DiscardAll();
}

void CQoNetwork::ClearEvtData(int nSockId)
{
    m_events.DiscardIf(
        [nSockId](const EvtPtr& pEvtData) { return pEvtData && pEvtData->nSockId == nSockId; });
}

void CQoNetwork::EnableThruput(bool bEnable)
{
    // Cleared before the counters are zeroed, so that later sends and deliveries no longer add to
    // them.
    m_bThruput = bEnable;
    if (!bEnable) {
        m_nRecvBytes = 0;
        m_nSendBytes = 0;
    }
}

void CQoNetwork::GetThruput(unsigned& received, unsigned& sent)
{
    received = m_nRecvBytes;
    sent = m_nSendBytes;
}

CQoSocket* CQoNetwork::GetSocketById(int nSockId)
{
    CQoLockGuard hold(m_tableLock);
    auto found = m_sockets.find(nSockId);
    return found == m_sockets.end() ? nullptr : found->second.socket;
}

size_t CQoNetwork::GetSocketCount()
{
    CQoLockGuard hold(m_tableLock);
    return m_sockets.size();
}

void CQoNetwork::ProcessSocket()
{
    // Without a listener the events stay queued until one is set.
    QO_IF_NOT_RETURN(m_pListener, );
    EvtPtr pEvtData;
    // The event leaves the queue before the callback and belongs to this function, so a listener
    // may call Disconnect or ClearEvtData without freeing the buffer it is reading.
    if (!m_events.TryTake(pEvtData) || !pEvtData)
        return;
    switch (pEvtData->kind) {
    case EVT_DATA_CONNECT:
        m_pListener->OnNetworkConnected(pEvtData->nSockId, pEvtData->error == 0);
        break;
    case EVT_DATA_CLOSED:
        m_pListener->OnNetworkClosed(pEvtData->nSockId);
        break;
    case EVT_DATA_READ:
        // Received bytes count at delivery, not when they arrive, so packets discarded from the
        // queue are never counted.
        if (m_bThruput)
            m_nRecvBytes += static_cast<uint32_t>(pEvtData->Buffer.size());
        m_pListener->OnNetworkRead(pEvtData->nSockId, pEvtData->Buffer);
        break;
    default:
        break;
    }
}

void CQoNetwork::ProcessHttp()
{
    // Checked before popping, so that a finished request is not taken out and lost when nobody
    // listens.
    if (!m_pHttpListener)
        return;
    // Scripts can release the HTTP service; the network goes on without it.
    IQoHttp* pHttp = IQoHttp::GetInstance();
    if (!pHttp)
        return;
    IQoHttp::Request* pRequest = pHttp->PopResponse();
    if (!pRequest)
        return;
    if (pRequest->nErrorCode != 0)
        m_pHttpListener->OnHttpError(pRequest->uReqId, pRequest->nErrorCode);
    else
        m_pHttpListener->OnHttpRespose(pRequest->uReqId, pRequest->objResponse.Buffer);
    // The popped request is owned here; the buffer passed to the listener is valid only during the
    // callback.
    QoDelete(pRequest);
}

void CQoNetwork::Destory()
{
    CloseAll();
    ClearEvtData();
}

void CQoNetwork::SetPassHook(PassHook hook, void* context)
{
    CQoLockGuard hold(m_hookLock);
    m_passHook = hook;
    m_passHookContext = context;
}

void CQoNetwork::CallPassHook(HOOK_POINT point)
{
    PassHook hook = nullptr;
    void* context = nullptr;
    {
        // Copied as a pair under the lock and called after it, so a hook can itself call
        // SetPassHook without waiting on this lock.
        CQoLockGuard hold(m_hookLock);
        hook = m_passHook;
        context = m_passHookContext;
    }
    if (hook)
        hook(point, context);
}

// Null when the allocation fails. OnEventData ignores null, but a caller that fills in the buffer
// must test first.
CQoNetwork::EvtPtr CQoNetwork::NewEvtData(uint8_t kind, int nSockId, int error)
{
    EvtPtr pEvtData(QO_NEW(EVT_DATA));
    if (pEvtData) {
        pEvtData->kind = kind;
        pEvtData->nSockId = nSockId;
        pEvtData->error = error;
    }
    return pEvtData;
}

void CQoNetwork::OnEventData(EvtPtr pEvtData)
{
    if (pEvtData)
        m_events.Push(std::move(pEvtData));
}

int CQoNetwork::GetSocketSet(fd_set& readSet, fd_set& writeSet, std::vector<SELECTED>& selected)
{
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    selected.clear();
    int highest = 0;
    for (auto entry = m_sockets.begin(); entry != m_sockets.end();) {
        SOCKET_ITEM& item = entry->second;
        // Besides missing sockets this catches those RecvPackages closed over an illegal stream;
        // their closed event is queued here, one pass after the packets cut before the fault.
        if (!item.socket || item.socket->IsClosed()) {
            entry = OnEventClose(entry);
            continue;
        }
        if (!item.failed) {
            const int handle = item.socket->GetHandle();
            // A connected socket is watched for writing only while bytes wait: an idle one is
            // almost always writable and would end every select at once. For a connecting socket,
            // becoming writable is the sign that the attempt is over.
            if (item.ready) {
                FD_SET(handle, &readSet);
                if (item.socket->SendNeeded())
                    FD_SET(handle, &writeSet);
            } else {
                FD_SET(handle, &writeSet);
            }
            // The map is walked in id order, so this list ascends by id too; the walk after select
            // depends on that.
            selected.push_back({ entry->first, item.serial, handle });
            highest = std::max(highest, handle);
        }
        ++entry;
    }
    return highest;
}

bool CQoNetwork::HasSocketToServe() const
{
    return std::any_of(m_sockets.begin(), m_sockets.end(), [](const SocketTable::value_type& entry) {
        const SOCKET_ITEM& item = entry.second;
        // Missing and closed sockets count although they go into no set, because a pass is needed
        // to reap them and queue their closed events. Failed ones do not, or the thread would
        // never suspend while one stays in the table.
        return !item.socket || item.socket->IsClosed() || !item.failed;
    });
}

void CQoNetwork::OnThreadProcessEvent(IQoThread* thread)
{
    ++m_nPasses;
    CallPassHook(HOOK_PASS_BEGIN);
    fd_set readSet;
    fd_set writeSet;
    std::vector<SELECTED> selected;
    int highest = 0;
    {
        // Held only while the sets are built. Holding it through select would block the game
        // thread's sends and connects for up to a second.
        CQoLockGuard hold(m_tableLock);
        highest = GetSocketSet(readSet, writeSet, selected);
    }
    if (selected.empty()) {
        CallPassHook(HOOK_BEFORE_SUSPEND);
        thread->Suspend();
        // A Connect that came after the look above but before Suspend found
        // the thread working and did not resume it.
        bool bServe = false;
        {
            // The answer is carried out of the block so that Resume runs after the table lock is
            // released.
            CQoLockGuard hold(m_tableLock);
            bServe = HasSocketToServe();
        }
        if (bServe)
            thread->Resume();
        return;
    }
    if (m_wakeFds[0] != -1) {
        FD_SET(m_wakeFds[0], &readSet);
        highest = std::max(highest, m_wakeFds[0]);
    }
    // Set anew in each pass, since Linux writes the remaining time back into it.
    struct timeval timeout = { 1, 0 };
    // 0 is a timeout and -1 an error, after which the sets mean nothing. The next pass builds
    // fresh ones, which also covers a descriptor closed in the meantime.
    if (select(highest + 1, &readSet, &writeSet, nullptr, &timeout) < 1)
        return;
    CallPassHook(HOOK_AFTER_SELECT);
    // A byte written after this drain stays in the pipe and ends the next select, and one drained
    // here belongs to a change the next pass sees when it rebuilds its sets.
    if (m_wakeFds[0] != -1 && FD_ISSET(m_wakeFds[0], &readSet))
        DrainWake();
    CQoLockGuard hold(m_tableLock);
    auto chosen = selected.begin();
    // With ids 3, 5 and 8 selected and 3 disconnected meanwhile, the walk starts at entry 5 and
    // skips 3. A new id 6 meets 8, does not match, and waits for the next pass.
    for (auto entry = m_sockets.begin(); entry != m_sockets.end();) {
        SOCKET_ITEM& item = entry->second;
        if (!item.socket || item.socket->IsClosed()) {
            entry = OnEventClose(entry);
            continue;
        }
        // Both lists ascend by id; only the socket object that was selected on
        // may act on the result, not a later one that reuses its id or number.
        while (chosen != selected.end() && chosen->nSockId < entry->first)
            ++chosen;
        // After Disconnect and Connect on the same id the kernel may hand out the same descriptor
        // number, so id and handle can both match; only the serial then differs.
        const bool bSelected = chosen != selected.end() && chosen->nSockId == entry->first
            && chosen->serial == item.serial && chosen->handle == item.socket->GetHandle();
        bool bKeep = true;
        // Writing goes first. A socket that is also readable is read in a later pass, since select
        // reports it again as long as data waits.
        if (bSelected && FD_ISSET(chosen->handle, &writeSet)) {
            if (!item.ready)
                OnEventConnect(item);
            else
                bKeep = OnEventSend(item);
        } else if (bSelected && FD_ISSET(chosen->handle, &readSet)) {
            bKeep = OnEventRecv(item);
        }
        entry = bKeep ? std::next(entry) : OnEventClose(entry);
    }
}

// Turns the end of a connect attempt into one event. A refused attempt gets error ECONNREFUSED and
// is marked failed; its entry keeps the id taken, with no closed event, until Disconnect or
// CloseAll.
void CQoNetwork::OnEventConnect(SOCKET_ITEM& item)
{
    int error = 0;
    socklen_t length = sizeof(error);
    // If the query itself fails, the attempt counts as failed with that error.
    if (getsockopt(item.socket->GetHandle(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    OnEventData(NewEvtData(EVT_DATA_CONNECT, item.socket->GetSockId(), error));
    item.ready = error == 0;
    item.failed = error != 0;
}

bool CQoNetwork::OnEventSend(SOCKET_ITEM& item)
{
    return item.socket->HandleSending();
}

bool CQoNetwork::OnEventRecv(SOCKET_ITEM& item)
{
    const bool bRead = item.socket->Recv();
    const size_t nPeak = item.socket->GetPeakBuffered();
    // Only the network thread stores this value, so a plain compare and store is enough.
    if (nPeak > m_nPeakBuffered)
        m_nPeakBuffered = nPeak;
    // Whole packets read before the peer closed are delivered before the
    // closed event.
    std::vector<char> packets;
    // Holds the end offset of each packet in `packets`: packets of 10 and 25 bytes give 10 and 35,
    // and the second is cut from bytes 10 to 34.
    std::vector<size_t> ends;
    item.socket->RecvPackages(packets, ends);
    size_t start = 0;
    for (size_t end : ends) {
        EvtPtr pEvtData = NewEvtData(EVT_DATA_READ, item.socket->GetSockId(), 0);
        if (!pEvtData)
            break;
        pEvtData->Buffer.assign(packets.begin() + start, packets.begin() + end);
        start = end;
        if (pEvtData->Buffer.empty()) {
            WriteLog("*IF_SUC(%s)\xA1\xEF failed in %s, %d", "!pEvtData->Buffer.empty()", QO_SOURCE_PATH,
                __LINE__);
            break;
        }
        OnEventData(std::move(pEvtData));
    }
    // Only the read result decides about closing now. An illegal stream has left the socket
    // closed, and the next pass reaps it.
    return bRead;
}

// The id is read for the event before the entry is erased. The event lands behind packets already
// queued, so the listener sees those first.
CQoNetwork::SocketTable::iterator CQoNetwork::OnEventClose(SocketTable::iterator entry)
{
    OnEventData(NewEvtData(EVT_DATA_CLOSED, entry->first, 0));
    QoDelete(entry->second.socket);
    return m_sockets.erase(entry);
}

void CQoNetwork::Wake()
{
    if (m_wakeFds[1] == -1)
        return;
    const char byte = 0;
    // A full pipe already holds a wake-up.
    while (write(m_wakeFds[1], &byte, 1) < 0 && errno == EINTR) { }
}

// Empties the pipe, so that one select is ended by any number of wakes: 100 bytes take reads of 64
// and 36, and the third fails because the pipe is empty.
void CQoNetwork::DrainWake()
{
    char bytes[64];
    while (read(m_wakeFds[0], bytes, sizeof(bytes)) > 0) { }
}
