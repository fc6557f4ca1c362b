// The instance side of a transaction: its thread, and one attempt over a raw
// non-blocking socket.
#include "QoHttpRequest.h"
#include "QoHttpText.h"
#include "QoLog.h"
#include "QoTime.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These settings are shared by all transactions and may be written while their threads read them,
// hence atomic. Each phase loads its value once at its start, so a change does not disturb a wait
// already running.
std::atomic<uint32_t> g_connectMs { 10000 };
std::atomic<uint32_t> g_sendMs { 10000 };
std::atomic<uint32_t> g_idleMs { 40000 };
std::atomic<size_t> g_bodyLimit { size_t(256) * 1024 * 1024 };

// A header block longer than this without its CR LF CR LF is not a response.
const size_t kMaxHeaderBlock = 64 * 1024;
// No wait runs longer than this without looking at the stop flag.
const uint32_t kStopCheckMs = 1000;
const size_t kReadGrow = 4096;
// Decoded chunk bytes dropped from the receive buffer at a time, so that the
// bytes after them move rarely.
const size_t kCompactAfter = 64 * 1024;

// The body bytes an in-memory response holds: a chunked body's decoded bytes
// and what is still to be decoded, any other body as received.
size_t BodyHeld(
    const std::vector<char>& raw, size_t body, const IQoHttp::Response& response, const HttpChunkState& chunk)
{
    if (raw.size() <= body)
        return 0;
    if (!chunk.bStarted)
        return raw.size() - body;
    // With 9000 decoded bytes, 6000 raw bytes and nLine at 5000 this gives 10000; raw bytes before
    // nLine are decoded already and would count twice.
    return response.Buffer.size() + (raw.size() - chunk.nLine);
}

uint32_t Since(uint32_t start)
{
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
    return TimeGetTime() - start;
}

// Cuts the file at `path` to at most `length` bytes (never extends it); a
// missing file has nothing to cut.
bool CutFile(const StringT& path, int length)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    return info.st_size <= length || truncate(path.c_str(), length) == 0;
}

// The first byte position of a Content-Range value ("bytes START-END/TOTAL",
// lower-cased); false when it does not have that form.
bool RangeStart(const StringT& value, int64_t& start)
{
    const char kUnit[] = "bytes ";
    if (value.compare(0, sizeof(kUnit) - 1, kUnit) != 0)
        return false;
    size_t at = sizeof(kUnit) - 1;
    while (at < value.size() && value[at] == ' ')
        ++at;
    int64_t number = 0;
    const size_t first = at;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        number = number * 10 + (value[at] - '0');
        // Testing after each digit keeps number far from 64-bit overflow, however long the run of
        // digits is.
        if (number > INT_MAX)
            return false;
    }
    if (at == first || at >= value.size() || value[at] != '-')
        return false;
    start = number;
    return true;
}

// Closes the socket on each way out of HttpRequest's sending and receiving. Copying is barred
// because a second close could hit a descriptor number that another thread has been given since.
class SocketCloser {
public:
    explicit SocketCloser(int sock)
        : m_sock(sock)
    {
    }
    ~SocketCloser() { close(m_sock); }
    SocketCloser(const SocketCloser&) = delete;
    SocketCloser& operator=(const SocketCloser&) = delete;

private:
    int m_sock;
};

} // namespace

// Takes the request without owning it: the destructor leaves it for CQoHttp to queue or delete. If
// no thread can be made, the transaction is marked done at once, so that Check collects it like
// any failed attempt.
CQoHttpRequest::CQoHttpRequest(HttpRequestListener& listener, IQoHttp::Request* pRequest)
    : m_listener(listener)
    , m_request(pRequest)
{
    m_pThread = IQoThread::CreateThread(this, false, 50);
    if (!m_pThread) {
        m_request->nErrorCode = IQoHttp::ERR_CREATE_THREAD;
        m_done.store(true, std::memory_order_release);
    }
}

CQoHttpRequest::~CQoHttpRequest()
{
    // The flag has to be up before the thread is destroyed, or a running attempt would go on until
    // its own timeouts, by default up to 40 seconds of silence.
    Stop();
    if (m_pThread)
        IQoThread::DestroyThread(m_pThread);
}

bool CQoHttpRequest::isDone() const
{
    return m_done.load(std::memory_order_acquire);
}

IQoHttp::Request* CQoHttpRequest::GetRequest() const
{
    return m_request;
}

// Call only after isDone has returned true, since until then the thread still uses the request.
// m_done is cleared before Work because the thread's event returns at once while it is set.
void CQoHttpRequest::Retry()
{
    if (!m_pThread) {
        m_request->nErrorCode = IQoHttp::ERR_CREATE_THREAD;
        return;
    }
    m_done.store(false, std::memory_order_release);
    m_pThread->Work();
}

void CQoHttpRequest::Stop()
{
    m_stop.store(true, std::memory_order_release);
}

void CQoHttpRequest::SetTimeouts(uint32_t connectMs, uint32_t sendMs, uint32_t idleMs)
{
    g_connectMs = connectMs;
    g_sendMs = sendMs;
    g_idleMs = idleMs;
}

void CQoHttpRequest::SetBodyLimit(size_t nBytes)
{
    g_bodyLimit = nBytes;
}

void CQoHttpRequest::OnThreadCreateEvent(IQoThread*) { }

void CQoHttpRequest::OnThreadDestroyEvent(IQoThread*) { }

void CQoHttpRequest::OnThreadProcessEvent(IQoThread*)
{
    // A call that arrives after the attempt is done must not run it again, as the game thread may
    // be reading the result by then. A stopped one returns with m_done unset.
    if (m_done.load(std::memory_order_acquire) || m_stop.load(std::memory_order_acquire))
        return;
    IQoHttp::Request& request = *m_request;
    // A download whose file cannot be opened would end "successfully" with
    // nothing stored, and the patch folder would serve the broken file.
    if (request.bDownloadFile && request.pBufferReader && !StartDownload(*request.pBufferReader))
        request.nErrorCode = IQoHttp::ERR_RECV;
    else
        request.nErrorCode = HttpRequest(request);
    // Must stay the last step: the release store makes the error code and response visible to
    // whoever sees isDone return true, and from then on that thread may reset the request.
    m_done.store(true, std::memory_order_release);
}

// Opens the file and notes its size, the point a retry returns to. With 100 bytes found and 50
// more stored before a failure, the retry cuts 150 back to 100. A negative m_nFoundSize means
// there is no noted size yet, so the file is left as found.
bool CQoHttpRequest::StartDownload(IHttpBufferReader& reader)
{
    // The retry sends the same request again: the failed attempt's bytes
    // would otherwise be appended twice.
    if (m_nFoundSize >= 0 && !CutFile(reader.GetFileName(), m_nFoundSize))
        return false;
    if (!reader.OpenFile())
        return false;
    m_nFoundSize = reader.GetInitFileSize();
    return true;
}

int CQoHttpRequest::FitDownload(IHttpBufferReader& reader, const IQoHttp::Response& response)
{
    if (response.nStatusCode == 200) {
        // The whole file follows: appending it to a partial one would double
        // the part already there.
        if (reader.GetInitFileSize() == 0)
            return 0;
        // The file is reopened after the cut so that the reader starts from a size of 0, which the
        // last test confirms.
        reader.CloseFile();
        if (!CutFile(reader.GetFileName(), 0) || !reader.OpenFile() || reader.GetInitFileSize() != 0)
            return IQoHttp::ERR_RECV;
        // A later retry must cut back to nothing, because all bytes from here on belong to this
        // attempt.
        m_nFoundSize = 0;
        return 0;
    }
    if (response.nStatusCode == 206) {
        StringT range;
        int64_t start = -1;
        // A file of 100 bytes accepts only a range that starts at 100: 50 would overlap and 150
        // would leave a hole. A 206 without a readable Content-Range is refused too.
        if (!GetHeaderValue(response.Header, "content-range", range) || !RangeStart(range, start)
            || start != reader.GetInitFileSize())
            return IQoHttp::ERR_RECV;
    }
    return 0;
}

unsigned long CQoHttpRequest::GetHostByName(const StringT& strHost)
{
    return m_listener.GetHostByName(strHost);
}

bool CQoHttpRequest::GetDownloadFileData(const IQoHttp::Response& response, int& nTotal, int& nSize)
{
    return m_listener.GetDownloadFileData(response, nTotal, nSize);
}

// Returns 1 when the socket is ready or in error, 0 when ms has passed and -1 when the transaction
// is stopped. The wait is cut into slices: 2500 ms becomes polls of 1000, 1000 and 500, each
// preceded by a look at the flag.
int CQoHttpRequest::WaitReady(int sock, short events, uint32_t ms) const
{
    const uint32_t start = TimeGetTime();
    for (;;) {
        if (m_stop.load(std::memory_order_acquire))
            return -1;
        const uint32_t elapsed = Since(start);
        if (elapsed >= ms)
            return 0;
        pollfd fd { sock, events, 0 };
        int ready = poll(&fd, 1, static_cast<int>(std::min(ms - elapsed, kStopCheckMs)));
        // An error state counts as ready: the next call on the socket reports it.
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return 1;
    }
}

int CQoHttpRequest::ConnectHost(int sock, unsigned long addr, unsigned short port)
{
    DbgPrtOut("QoHttp: Begin ConnectHost!");
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = static_cast<in_addr_t>(addr);
    if (connect(sock, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) {
        // A non-blocking connect normally returns before the handshake ends. The socket turns
        // writable on success and on failure alike, so SO_ERROR below tells which it was. A stop
        // is reported as ETIMEDOUT as well.
        if (WaitReady(sock, POLLOUT, g_connectMs.load()) != 1) {
            DbgPrtOut("QoHttp: ConnectHost failed! Code:%d.", ETIMEDOUT);
            return ETIMEDOUT;
        }
        int error = 0;
        socklen_t length = sizeof(error);
        if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
        if (error != 0) {
            DbgPrtOut("QoHttp: ConnectHost failed! Code:%d.", error);
            return error;
        }
    }
    DbgPrtOut("QoHttp: ConnectHost Succ!");
    return 0;
}

// On success the open socket goes to the caller, who must close it; on failure sock is left alone
// and the descriptor is closed here.
int CQoHttpRequest::OpenSession(const StringT& strHost, unsigned short port, int& sock)
{
    unsigned long addr = GetHostByName(strHost);
    if (addr == 0) {
        WriteLog("QoHttp: Gethostbyname failed! host:%s.", strHost.c_str());
        return IQoHttp::ERR_GETHOSTBYNAME;
    }
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return IQoHttp::ERR_CREATE_SOCKET;
    int on = 1;
    // Must come before the connect, which would otherwise block past g_connectMs and ignore the
    // stop flag.
    ioctl(fd, FIONBIO, &on);
    if (ConnectHost(fd, addr, port) != 0) {
        close(fd);
        return IQoHttp::ERR_CONNECT;
    }
    int receive = 65536;
    int sendBuf = 32768;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive, sizeof(receive));
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuf, sizeof(sendBuf));
    sock = fd;
    return 0;
}

// t1 is the start of sending for header and body together, so they share one deadline: if the
// header takes 3000 of 10000 ms, the body has 7000 left. An empty body returns 0 at once.
int CQoHttpRequest::SendAll(
    int sock, const char* data, size_t size, uint32_t t1, bool bBody, IQoHttp::Request& request)
{
    const uint32_t sendMs = g_sendMs.load();
    while (size > 0) {
        const uint32_t elapsed = Since(t1);
        if (elapsed > sendMs)
            return IQoHttp::ERR_TIMEOUT;
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; otherwise SIGPIPE would by
        // default end the process.
        ssize_t sent = send(sock, data, size, MSG_NOSIGNAL);
        if (sent < 0) {
            const int error = errno;
            if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) {
                DbgPrtOut(bBody ? "QoHttp: Send Http body Warning. ErrCode:%d."
                                : "QoHttp: Send Http header Warning. ErrCode:%d.",
                    error);
                // One millisecond past the deadline, so the check above ends it.
                if (WaitReady(sock, POLLOUT, sendMs - elapsed + 1) < 0)
                    return IQoHttp::ERR_TIMEOUT;
                continue;
            }
            DbgPrtOut(bBody ? "QoHttp: Send Http body failed. Code:%d."
                            : "QoHttp: Send Http header failed. Code:%d.",
                error);
            request.nSocketErrno = error;
            return IQoHttp::ERR_SEND;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
        request.objResponse.nSendBytes = HttpClamp32(int64_t(request.objResponse.nSendBytes) + sent);
        DbgPrtOut(bBody ? "QoHttp: Send http body. size:%d." : "QoHttp: Send http header. size:%d.",
            static_cast<int>(sent));
    }
    return 0;
}

int CQoHttpRequest::Receive(int sock, IQoHttp::Request& request)
{
    const uint32_t idleMs = g_idleMs.load();
    const size_t bodyLimit = g_bodyLimit.load();
    IQoHttp::Response& response = request.objResponse;
    IHttpBufferReader* reader = request.bDownloadFile ? request.pBufferReader : nullptr;
    RecvState state;
    std::vector<char> raw;
    int nHeaderLen = 0;
    int nTotal = 0;
    int nSize = 0;
    bool bHeader = false;
    int64_t nReceived = 0;
    // Body bytes of a download handed to the reader so far.
    int64_t nStored = 0;
    uint32_t t2 = TimeGetTime();
    for (;;) {
        const uint32_t elapsed = Since(t2);
        if (elapsed > idleMs || m_stop.load(std::memory_order_acquire))
            return IQoHttp::ERR_TIMEOUT;
        const size_t before = raw.size();
        raw.resize(before + kReadGrow);
        // Read first and wait only when nothing is there: a streaming body then
        // costs one call per piece instead of two.
        ssize_t got = recv(sock, raw.data() + before, kReadGrow - 1, 0);
        if (got < 0) {
            raw.resize(before);
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK) {
                if (WaitReady(sock, POLLIN, std::min(idleMs - elapsed + 1, kStopCheckMs)) < 0)
                    return IQoHttp::ERR_TIMEOUT;
                continue;
            }
            request.nSocketErrno = error;
            DbgPrtOut("QoHttp: Recv failed! Code:%d.", error);
            return IQoHttp::ERR_RECV;
        }
        if (got == 0) {
            raw.resize(before);
            DbgPrtOut("QoHttp: Recv failed! Connection reset.");
            return IQoHttp::ERR_CONN_RESET;
        }
        // The idle clock restarts with each piece, so a long transfer may go on as long as no
        // single gap exceeds idleMs.
        t2 = TimeGetTime();
        DbgPrtOut("QoHttp: Recv Bytes! size:%d.", static_cast<int>(got));
        raw.resize(before + static_cast<size_t>(got));
        nReceived += got;
        response.nRecvBytes = HttpClamp32(nReceived);

        if (!bHeader) {
            if (!ResponseHeaderCollecter(raw, request, nHeaderLen, state)) {
                if (raw.size() >= kMaxHeaderBlock + 4)
                    return IQoHttp::ERR_RECV;
                continue;
            }
            bHeader = true;
            if (request.bDownloadFile) {
                GetDownloadFileData(response, nTotal, nSize);
                if (reader) {
                    // Has to run before SetFileSize and the first ReadBuffer, because it may empty
                    // and reopen the file.
                    const int code = FitDownload(*reader, response);
                    if (code != 0)
                        return code;
                    reader->SetFileSize(nTotal, nSize);
                }
                // Ends a download that has nothing more to fetch, such as a 416 for a file that is
                // already whole; waiting for a body byte could end in the idle timeout.
                if (nSize == 0) {
                    DbgPrtOut("QoHttp: File Content 0 to Recv!");
                    return IQoHttp::ERR_SUCC;
                }
                // A negative size cannot be reached and bounds nothing.
                if (nSize < 0)
                    return IQoHttp::ERR_RECV;
            }
        }
        // nHeaderLen leaves out the closing CR LF CR LF, so a header of 200 bytes puts the body at
        // 204.
        const size_t body = static_cast<size_t>(nHeaderLen) + 4;
        if (reader) {
            if (raw.size() > body) {
                const size_t piece = raw.size() - body;
                // Bytes beyond the announced size are refused before they reach the file: 900
                // stored plus a piece of 150 exceeds an nSize of 1000.
                if (nStored + static_cast<int64_t>(piece) > nSize)
                    return IQoHttp::ERR_RECV;
                if (!reader->ReadBuffer(raw.data() + body, static_cast<int>(piece)))
                    return IQoHttp::ERR_RECV;
                nStored += static_cast<int64_t>(piece);
                // Only the header stays in raw, so memory does not grow with the size of the
                // download.
                raw.resize(body);
            }
            reader->SetHasRecvSize(static_cast<int>(nStored));
            const int64_t init = reader->GetInitFileSize();
            // Bytes already on disk are added so that the progress of a resumed download does not
            // start again from zero.
            m_listener.UpdateDownloadInfo(request.uReqId, HttpClamp32(init + reader->GetFileSize()),
                HttpClamp32(init + reader->GetHasRecvSize()));
            if (nStored == nSize) {
                DbgPrtOut("QoHttp: File Content Recv completed!");
                return IQoHttp::ERR_SUCC;
            }
            continue;
        }
        if (BodyHeld(raw, body, response, state.chunk) > bodyLimit)
            return IQoHttp::ERR_RECV;
        if (request.bDownloadFile)
            continue;
        if (ResponseBufferCollecter(raw, false, request, nHeaderLen, state)) {
            DbgPrtOut("QoHttp: Recv completed!");
            return IQoHttp::ERR_SUCC;
        }
        // Decoded chunks are in the response already; keeping their raw bytes
        // as well would hold a chunked body twice.
        HttpChunkCompact(raw, state.chunk, kCompactAfter);
    }
}

int CQoHttpRequest::HttpRequest(IQoHttp::Request& request)
{
    const uint32_t t0 = TimeGetTime();
    IHttpBufferReader* reader = request.bDownloadFile ? request.pBufferReader : nullptr;
    int sock = -1;
    int code = OpenSession(request.strHost, request.usPort, sock);
    if (code == 0) {
        SocketCloser closer(sock);
        const uint32_t t1 = TimeGetTime();
        StringT header;
        BuildHttpHeader(header, request);
        DbgPrtOut("QoHttp: Begin send http header. size:%d.", static_cast<int>(header.size()));
        code = SendAll(sock, header.data(), header.size(), t1, false, request);
        if (code == 0) {
            DbgPrtOut("QoHttp: Http header Sended.");
            DbgPrtOut("QoHttp: Begin send http body. size:%d.", static_cast<int>(request.Buffer.size()));
            code = SendAll(sock, request.Buffer.data(), request.Buffer.size(), t1, true, request);
        }
        if (code == 0) {
            DbgPrtOut("QoHttp: Http body sended. ");
            DbgPrtOut("QoHttp: Begin recv!");
            code = Receive(sock, request);
        }
    }
    // StartDownload opened the file before this call, so it is closed here even when no session
    // was opened, and before m_done announces the result.
    if (reader)
        reader->CloseFile();
    // The time counts from before the name lookup; a failed attempt leaves nTimeReq untouched
    // here.
    if (code == 0)
        request.nTimeReq = static_cast<int32_t>(Since(t0));
    return code;
}
