/*
 * Runs HTTP requests in the background and hands finished ones back to a polling caller.
 * SendRequest wraps a request in a transaction and puts it in m_inFlight; PopResponse calls Check,
 * which moves finished requests to m_responses, then takes the front one. Collecting and retrying
 * happen only inside PopResponse, so the owner has to keep calling it. The two deques have no lock
 * and belong to one thread, while the host cache and the progress table are shared with
 * transaction threads under a lock each.
 */
#include "QoHttp.h"

#include "IQoMemery.h"
#include "QoCheck.h"
#include "QoHttpFile.h"
#include "QoHttpRequest.h"
#include "QoHttpText.h"
#include "QoLog.h"

#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

CQoHttp* CQoHttp::s_singleton = nullptr;

namespace {

// The decimal value of a response header, 0 when absent; clamped to the
// 32-bit sizes a download counts in.
int HeaderNumber(const IQoHttp::Response& response, const char* name, bool bAfterSlash)
{
    StringT value;
    if (!CQoHttpRequest::GetHeaderValue(response.Header, name, value))
        return 0;
    size_t start = 0;
    if (bAfterSlash) {
        // For "bytes 100-199/500" this leads to 500; a value without a slash counts as absent.
        start = value.find('/');
        if (start == StringT::npos)
            return 0;
        ++start;
    }
    const int64_t number = HttpReadDecimal(value.data() + start, value.data() + value.size());
    return HttpClamp32(number);
}

} // namespace

bool IQoHttp::CreateInstance()
{
    // Replacing a running service would leak it together with its threads.
    if (CQoHttp::s_singleton) {
        QO_ASSERT(!CQoHttp::s_singleton);
        return false;
    }
    CQoHttp::s_singleton = QO_NEW(CQoHttp);
    return CQoHttp::s_singleton != nullptr;
}

IQoHttp* IQoHttp::GetInstance()
{
    return CQoHttp::s_singleton;
}

void IQoHttp::ReleaseInstance()
{
    QoDelete(CQoHttp::s_singleton);
    CQoHttp::s_singleton = nullptr;
}

CQoHttp::CQoHttp() = default;

CQoHttp::~CQoHttp()
{
    // Every stop flag is set before the first join, so the attempts wind down
    // together instead of one after another.
    for (CQoHttpRequest* transaction : m_inFlight)
        transaction->Stop();
    for (CQoHttpRequest* transaction : m_inFlight) {
        // The pointer is fetched first because the transaction does not delete its request. The
        // request goes last because the thread may write to it until the transaction's destructor
        // has joined it.
        Request* request = transaction->GetRequest();
        QoDelete(transaction);
        QoDelete(request);
    }
    for (Request* request : m_responses)
        QoDelete(request);
}

bool CQoHttp::Init()
{
    return true;
}

bool CQoHttp::SendRequest(Request& request)
{
    Request* copy = QO_NEW(Request, request);
    return copy && SendRequest(copy);
}

bool CQoHttp::SendRequest(Request* pRequest)
{
    QO_IF_NOT_RETURN(pRequest, false);
    DbgPrtOut("QoHttp: Request[%d] push!", static_cast<int>(pRequest->uReqId));
    CQoHttpRequest* transaction = QO_NEW(CQoHttpRequest, *this, pRequest);
    if (!transaction) {
        // Owned from here on: the caller learns of the failure from the queue.
        pRequest->nErrorCode = ERR_CREATE_THREAD;
        // A false return still yields a response through PopResponse, so a caller that deleted the
        // request on false would leave a dangling pointer in the queue.
        m_responses.push_back(pRequest);
        return false;
    }
    m_inFlight.push_back(transaction);
    return true;
}

IQoHttp::Request* CQoHttp::PopResponse()
{
    Check();
    if (m_responses.empty())
        return nullptr;
    Request* request = m_responses.front();
    // Ownership passes to the caller here: once off the queue, the request is no longer deleted by
    // the destructor.
    m_responses.pop_front();
    DbgPrtOut("QoHttp: Request[%d] popup! Succ:%d.", static_cast<int>(request->uReqId),
        request->nErrorCode == ERR_SUCC ? 1 : 0);
    return request;
}

IHttpBufferReader* CQoHttp::CreateBufferReader()
{
    return QO_NEW(CQoHttpFile);
}

IQoHttp::DownloadInfo* CQoHttp::GetDownloadInfo(uint32_t uReqId)
{
    CQoLockGuard hold(m_downloadLock);
    auto found = m_downloads.find(uReqId);
    // The pointer aims into the map. Map nodes do not move and no code here erases an entry, so it
    // stays valid until the service is released.
    return found == m_downloads.end() ? nullptr : &found->second;
}

void CQoHttp::Check()
{
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        CQoHttpRequest* transaction = *it;
        if (!transaction->isDone()) {
            ++it;
            continue;
        }
        Request* request = transaction->GetRequest();
        if (request->nErrorCode == ERR_SUCC) {
            DbgPrtOut("QoHttp: Request[%d] Request Succ!", static_cast<int>(request->uReqId));
        } else {
            WriteLog("QoHttp: HttpRequest failed! ErrorCode:%d. SockectErrno:%d. RequestTime:%d. Retry:%d.",
                request->nErrorCode, request->nSocketErrno, request->nTimeReq, request->ucRetry);
            if (request->ucRetry > 0) {
                // The request's own headers stay: a retry sends the same bytes.
                request->Reset();
                // Changes to the request must come before Retry, which hands it back to the
                // thread. A transaction without a thread stays done, so each later Check spends
                // another retry until the failure is delivered.
                --request->ucRetry;
                transaction->Retry();
                ++it;
                continue;
            }
            DbgPrtOut("QoHttp: Request[%d] Request Break!", static_cast<int>(request->uReqId));
        }
        m_responses.push_back(request);
        QoDelete(transaction);
        it = m_inFlight.erase(it);
    }
}

unsigned long CQoHttp::GetHostByName(const StringT& strHost)
{
    // Held through the whole lookup: a name many requests need at once is
    // resolved once, and lookups never run side by side.
    CQoLockGuard hold(m_hostLock);
    auto cached = m_hosts.find(strHost);
    if (cached != m_hosts.end())
        return cached->second;
    DbgPrtOut("QoHttp: Begin gethostbyname!");
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(strHost.c_str(), nullptr, &hints, &found) != 0 || !found) {
        if (found)
            freeaddrinfo(found);
        return 0;
    }
    DbgPrtOut("QoHttp: End gethostbyname!");
    unsigned long addr = 0;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in ipv4;
            std::memcpy(&ipv4, entry->ai_addr, sizeof(ipv4));
            // Kept in network byte order, since ConnectHost puts it into the socket address
            // unchanged.
            addr = ipv4.sin_addr.s_addr;
            break;
        }
    }
    freeaddrinfo(found);
    // Only successes are cached: a failed name is looked up again by the next attempt, while a
    // found one is kept as long as the service lives.
    if (addr != 0)
        m_hosts[strHost] = addr;
    return addr;
}

bool CQoHttp::GetDownloadFileData(const Response& response, int& nTotal, int& nSize)
{
    const int length = HeaderNumber(response, "content-length", false);
    const int total = HeaderNumber(response, "content-range", true);
    switch (response.nStatusCode) {
    case 206:
        // A resumed answer with Content-Length 400 and Content-Range "bytes 100-499/500" gives
        // nTotal 500 and nSize 400.
        nTotal = total;
        nSize = length;
        break;
    case 416:
        nTotal = total;
        // No bytes for the file follow, and an nSize of 0 makes Receive end the download as done.
        nSize = 0;
        break;
    case 200:
        nTotal = nSize = length;
        break;
    default:
        WriteLog("QoHttp: Download File Request error, Status Code is %d!", response.nStatusCode);
        break;
    }
    return true;
}

void CQoHttp::UpdateDownloadInfo(unsigned uReqId, int nTotalSize, int nRecvSize)
{
    CQoLockGuard hold(m_downloadLock);
    // The first report for an id creates its entry; downloads that share an id share its numbers.
    DownloadInfo& info = m_downloads[uReqId];
    info.nTotalSize = nTotalSize;
    info.nRecvSize = nRecvSize;
}

void CQoHttp::SetTimeouts(uint32_t connectMs, uint32_t sendMs, uint32_t idleMs)
{
    CQoHttpRequest::SetTimeouts(connectMs, sendMs, idleMs);
}

void CQoHttp::SetBodyLimit(size_t nBytes)
{
    CQoHttpRequest::SetBodyLimit(nBytes);
}
