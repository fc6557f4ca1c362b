// One transaction on its own thread against real loopback peers: the bytes the
// server reads, the framings that complete, and the result codes of the ways an
// attempt fails. Every peer is started before the transaction's thread.
#include "HttpPeer.h"
#include "LoopbackSocket.h"
#include "QoHttpRequest.h"
#include "QoLog.h"
#include "TempDir.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Resolves through getaddrinfo, which the test resolver answers on loopback.
class TestListener : public HttpRequestListener {
public:
    // Returns the first address found in network byte order, with 0 meaning that the name did not
    // resolve.
    unsigned long GetHostByName(const StringT& strHost) override
    {
        addrinfo hints {};
        // Restricting the search to IPv4 is what makes the cast to sockaddr_in below valid.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(strHost.c_str(), nullptr, &hints, &found) != 0 || !found)
            return 0;
        unsigned long addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        freeaddrinfo(found);
        return addr;
    }
    // A plain 200 answer: the whole file is this response's Content-Length.
    bool GetDownloadFileData(const IQoHttp::Response& response, int& nTotal, int& nSize) override
    {
        // The key is looked up in lower case although the peers send "Content-Length". Without the
        // header both sizes become 0.
        auto length = response.Header.find("content-length");
        nTotal = nSize = length == response.Header.end() ? 0 : atoi(length->second.c_str());
        return true;
    }
    void UpdateDownloadInfo(unsigned, int nTotalSize, int nRecvSize) override
    {
        m_total = nTotalSize;
        m_received = nRecvSize;
    }
    // Atomic because the transaction's thread may write them while the test owns the listener; -1
    // means that no progress was reported.
    std::atomic<int> m_total { -1 };
    std::atomic<int> m_received { -1 };
};

// A download sink in memory, owned by the test (detached from the request
// before the request is destroyed).
class MemoryReader : public IHttpBufferReader {
public:
    bool ReadBuffer(const char* data, int len) override
    {
        // Appends by length, so null bytes in a body are kept.
        m_data.append(data, static_cast<size_t>(len));
        return true;
    }
    void SetFileSize(int, int nSize) override { m_size = nSize; }
    int GetFileSize() override { return m_size; }
    void SetHasRecvSize(int nSize) override { m_received = nSize; }
    int GetHasRecvSize() override { return m_received; }
    void SetFileName(const StringT&) override { }
    StringT GetFileName() override { return StringT(); }
    bool OpenFile() override
    {
        ++m_opened;
        return m_canOpen;
    }
    void CloseFile() override { ++m_closed; }
    int GetInitFileSize() override { return m_init; }

    std::string m_data;
    // What GetInitFileSize answers: the bytes of an earlier, partial download that the attempt
    // should continue after.
    int m_init = 0;
    int m_size = 0;
    int m_received = 0;
    int m_opened = 0;
    int m_closed = 0;
    bool m_canOpen = true;
};

class HttpAttempt : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Timeouts and body limit are static, so a test that shortens them would affect the ones
        // after it. The three times are the connect wait, the send deadline and the idle limit, in
        // milliseconds.
        CQoHttpRequest::SetTimeouts(10000, 10000, 40000);
        CQoHttpRequest::SetBodyLimit(size_t(256) * 1024 * 1024);
    }

    static void WaitDone(const CQoHttpRequest& transaction)
    {
        // Has no limit of its own: it relies on the attempt's timeouts to bring it to an end.
        while (!transaction.isDone())
            std::this_thread::yield();
    }

    // Runs one attempt on `request` to its end; its result code.
    int Run(IQoHttp::Request& request)
    {
        // Constructing the transaction starts its thread, which works on the caller's request
        // directly. The request therefore has to outlive the transaction, and its results are read
        // after isDone.
        CQoHttpRequest transaction(m_listener, &request);
        WaitDone(transaction);
        return request.nErrorCode;
    }

    static IQoHttp::Request Get(int port, const std::string& action = "/")
    {
        IQoHttp::Request request;
        request.strMethod = "GET";
        request.strHost = "127.0.0.1";
        request.usPort = static_cast<uint16_t>(port);
        request.strAction = action.c_str();
        return request;
    }

    std::string Body(const IQoHttp::Request& request)
    {
        return std::string(request.objResponse.Buffer.begin(), request.objResponse.Buffer.end());
    }

    TestListener m_listener;
    TempDir m_dir;
};

TEST_F(HttpAttempt, PeerReadsTheRequestBytesAndTheBodyCompletes)
{
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    ASSERT_TRUE(WriteFileText(m_dir / "answer", answer));
    HttpPeer peer("raw", { m_dir / "answer" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    IQoHttp::Request request = Get(peer.Port(), "/a?b=1");
    // A name instead of the address sends the attempt through GetHostByName, and the Host header
    // must carry the name.
    request.strHost = "peer.qo.test";
    request.AddHeader("Range", "bytes=10-");
    request.Cookie["sid"] = "x1";
    // A value no finished attempt can have, so the last check proves that the time was written.
    request.nTimeReq = -1;

    EXPECT_EQ(IQoHttp::ERR_SUCC, Run(request));
    // Fixes the exact order: Host and Content-Length first, then added headers, then cookies with
    // "; " after each. Content-Length is sent even for an empty body.
    const std::string sent = "GET /a?b=1 HTTP/1.1\r\nHost: peer.qo.test\r\nContent-Length: 0\r\nRange: "
                             "bytes=10-\r\nCookie: sid=x1; \r\n\r\n";
    ASSERT_EQ(1u, peer.Requests().size());
    EXPECT_EQ(sent, peer.Requests()[0]);
    EXPECT_EQ("hello", Body(request));
    EXPECT_EQ(200, request.objResponse.nStatusCode);
    EXPECT_EQ(static_cast<int32_t>(sent.size()), request.objResponse.nSendBytes);
    // Both counters cover the head as well as the body: here 38 bytes of head and 5 of body make
    // 43.
    EXPECT_EQ(static_cast<int32_t>(answer.size()), request.objResponse.nRecvBytes);
    EXPECT_GE(request.nTimeReq, 0);
}

TEST_F(HttpAttempt, PostBodyReachesThePeer)
{
    ASSERT_TRUE(WriteFileText(m_dir / "answer", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno"));
    HttpPeer peer("raw", { m_dir / "answer" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    IQoHttp::Request request = Get(peer.Port());
    request.strMethod = "POST";
    request.AddBuffer("k=v&x=1");

    // A 404 still counts as success, because the code describes the transfer and the status is
    // reported separately.
    EXPECT_EQ(IQoHttp::ERR_SUCC, Run(request));
    ASSERT_EQ(1u, peer.Requests().size());
    EXPECT_EQ("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 7\r\n\r\nk=v&x=1", peer.Requests()[0]);
    EXPECT_EQ(404, request.objResponse.nStatusCode);
    EXPECT_EQ("no", Body(request));
}

TEST_F(HttpAttempt, OneByteMoreThanContentLengthNeverCompletes)
{
    CQoHttpRequest::SetTimeouts(10000, 10000, 300);
    // Six bytes arrive where five were announced. The body is complete only at exactly five, so
    // the attempt goes on waiting and the idle limit ends it.
    ASSERT_TRUE(WriteFileText(m_dir / "answer", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello!"));
    HttpPeer peer("raw", { m_dir / "answer", "--keep-open" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    IQoHttp::Request request = Get(peer.Port());
    request.nTimeReq = -1;

    EXPECT_EQ(IQoHttp::ERR_TIMEOUT, Run(request));
    // An attempt that timed out leaves the request's time untouched.
    EXPECT_EQ(-1, request.nTimeReq);
}

TEST_F(HttpAttempt, ChunkedBodyArrivingByteByByteCompletes)
{
    // The middle chunk has 17 bytes, so its hex size takes two digits, 11. Arriving one byte at a
    // time, it can be seen half complete.
    HttpPeer peer("chunked", { "abc", "0123456789abcdefg", "z" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    IQoHttp::Request request = Get(peer.Port());

    EXPECT_EQ(IQoHttp::ERR_SUCC, Run(request));
    EXPECT_EQ("abc0123456789abcdefgz", Body(request));
}

TEST_F(HttpAttempt, StatusLineWithoutReasonEndsWhenThePeerCloses)
{
    HttpPeer peer("no-reason", { "200", "body" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    IQoHttp::Request request = Get(peer.Port());

    EXPECT_EQ(IQoHttp::ERR_CONN_RESET, Run(request));
    // The head was not accepted, so no header may be left in the response, and the peer's closing
    // decides the result.
    EXPECT_TRUE(request.objResponse.Header.empty());
}

TEST_F(HttpAttempt, SilentPeerEndsAfterTheIdleLimit)
{
    CQoHttpRequest::SetTimeouts(10000, 10000, 300);
    HttpPeer peer("silent", {});
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    IQoHttp::Request request = Get(peer.Port());

    EXPECT_EQ(IQoHttp::ERR_TIMEOUT, Run(request));
}

TEST_F(HttpAttempt, UnresolvedHostFailsWithoutConnecting)
{
    IQoHttp::Request request = Get(80);
    request.strHost = "nowhere.invalid";

    // The name is under the reserved .invalid domain, so GetHostByName answers 0 and port 80 is
    // never contacted.
    EXPECT_EQ(IQoHttp::ERR_GETHOSTBYNAME, Run(request));
}

TEST_F(HttpAttempt, RefusedPortFailsAtOnce)
{
    // A connect wait this long would outlast the test's time limit.
    CQoHttpRequest::SetTimeouts(600000, 10000, 40000);
    // Keeps the port bound without listening on it, so no other program can take it and a connect
    // is refused.
    BoundSocket notListening(-1);
    ASSERT_NE(0, notListening.Port());
    IQoHttp::Request request = Get(notListening.Port());

    EXPECT_EQ(IQoHttp::ERR_CONNECT, Run(request));
}

TEST_F(HttpAttempt, PendingConnectEndsAfterTheConnectWait)
{
    CQoHttpRequest::SetTimeouts(300, 10000, 40000);
    BoundSocket full(0);
    ASSERT_NE(0, full.Port());
    // Fills the accept queue of length one, so the next connect stays pending.
    int filler = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(full.Port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, connect(filler, reinterpret_cast<sockaddr*>(&to), sizeof(to)));
    IQoHttp::Request request = Get(full.Port());

    EXPECT_EQ(IQoHttp::ERR_CONNECT, Run(request));
    // Kept open until the attempt has ended; closing it earlier could change the state of the
    // queue the test depends on.
    close(filler);
}

TEST_F(HttpAttempt, ResetDuringALargeBodyIsASendFailureNotASignal)
{
    // The default action of SIGPIPE ends the process, so reaching the checks below shows that a
    // write to the reset connection raised no signal. The assertion also makes sure nobody had
    // installed another handler before.
    ASSERT_EQ(SIG_DFL, signal(SIGPIPE, SIG_DFL));
    HttpPeer peer("reset-mid-request", { "65536" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    IQoHttp::Request request = Get(peer.Port());
    request.strMethod = "POST";
    // 4 MiB is far more than the peer takes before it resets, so the attempt is still sending at
    // that moment.
    request.Buffer.assign(size_t(4) * 1024 * 1024, 'x');

    EXPECT_EQ(IQoHttp::ERR_SEND, Run(request));
    EXPECT_NE(0, request.nSocketErrno);
    EXPECT_LT(request.objResponse.nSendBytes, static_cast<int32_t>(request.Buffer.size()));
}

TEST_F(HttpAttempt, HeaderBlockPast64KiBIsARecvFailure)
{
    // Well under the idle limit, so only the size can end the attempt with 7.
    CQoHttpRequest::SetTimeouts(10000, 10000, 5000);
    // 70000 characters exceed 65536, and no empty line ever ends the header block.
    ASSERT_TRUE(WriteFileText(m_dir / "answer", "HTTP/1.1 200 OK\r\nX-Long: " + std::string(70000, 'a')));
    HttpPeer peer("raw", { m_dir / "answer", "--keep-open" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    IQoHttp::Request request = Get(peer.Port());

    EXPECT_EQ(IQoHttp::ERR_RECV, Run(request));
}

TEST_F(HttpAttempt, BodyPastTheLimitIsARecvFailure)
{
    CQoHttpRequest::SetTimeouts(10000, 10000, 5000);
    // The announced 5000 bytes are five times this limit. The result is a receive failure, and
    // none of the body is handed over.
    CQoHttpRequest::SetBodyLimit(1000);
    ASSERT_TRUE(WriteFileText(
        m_dir / "answer", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'b')));
    HttpPeer peer("raw", { m_dir / "answer", "--keep-open" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    IQoHttp::Request request = Get(peer.Port());

    EXPECT_EQ(IQoHttp::ERR_RECV, Run(request));
    EXPECT_TRUE(request.objResponse.Buffer.empty());
}

TEST_F(HttpAttempt, ChunkedBodyPastTheLimitIsARecvFailure)
{
    // Enough chunks that decoded ones leave the receive buffer: the limit
    // counts the decoded body, not what the buffer still holds. Missing the
    // limit would end with the idle limit instead.
    CQoHttpRequest::SetTimeouts(10000, 10000, 2000);
    CQoHttpRequest::SetBodyLimit(100000);
    std::string answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // 3e8 is 1000 in hex, so 200 chunks decode to 200000 bytes and the limit of 100000 is passed
    // at the 101st.
    for (int i = 0; i < 200; ++i)
        answer += "3e8\r\n" + std::string(1000, 'c') + "\r\n";
    answer += "0\r\n\r\n";
    ASSERT_TRUE(WriteFileText(m_dir / "answer", answer));
    HttpPeer peer("raw", { m_dir / "answer", "--keep-open" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    IQoHttp::Request request = Get(peer.Port());

    EXPECT_EQ(IQoHttp::ERR_RECV, Run(request));
}

// One answer and what the download should make of it; progress is a single number because total
// and received must end up equal.
struct DownloadCase {
    const char* name;
    std::string head; // the status line and headers, before the empty line
    std::string body;
    int init; // bytes the reader says are on disk
    int32_t code;
    std::string stored;
    int progress; // total and received recorded last, -1 for none
};

TEST_F(HttpAttempt, DownloadStopsAtTheAnnouncedSizeAndStartsWhereTheFileEnds)
{
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 5";
    const std::string partial = "HTTP/1.1 206 Partial Content\r\nContent-Length: 5\r\nContent-Range: bytes ";
    // With 10 bytes on disk, "10-14/15" continues at the right place and its 5 bytes bring the
    // progress to 15. "12-16/17" would leave a gap of two bytes and is rejected, as is a 206 that
    // does not say where it starts. In the case with an extra byte not even the five announced
    // bytes are stored.
    const DownloadCase cases[] = {
        { "exact", ok, "hello", 0, IQoHttp::ERR_SUCC, "hello", 5 },
        { "one extra byte", ok, "hello!", 0, IQoHttp::ERR_RECV, "", -1 },
        { "206 after the bytes on disk", partial + "10-14/15", "hello", 10, IQoHttp::ERR_SUCC, "hello", 15 },
        { "206 from another start", partial + "12-16/17", "hello", 10, IQoHttp::ERR_RECV, "", -1 },
        { "206 without a range", "HTTP/1.1 206 Partial Content\r\nContent-Length: 5", "hello", 10,
            IQoHttp::ERR_RECV, "", -1 },
    };
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CQoHttpRequest::SetTimeouts(10000, 10000, 5000);
        ASSERT_TRUE(WriteFileText(m_dir / "answer", c.head + "\r\n\r\n" + c.body));
        HttpPeer peer("raw", { m_dir / "answer", "--keep-open" });
        ASSERT_TRUE(peer.Ok()) << peer.Failure();
        IQoHttp::Request request = Get(peer.Port());
        MemoryReader reader;
        reader.m_init = c.init;
        request.bDownloadFile = true;
        request.pBufferReader = &reader;
        // The listener is shared by all cases, so the progress of the previous one has to be
        // cleared.
        m_listener.m_total = m_listener.m_received = -1;

        EXPECT_EQ(c.code, Run(request));
        // The reader is a local declared after the request and dies first, so the request must not
        // keep the pointer.
        request.pBufferReader = nullptr;
        EXPECT_EQ(c.stored, reader.m_data);
        EXPECT_TRUE(request.objResponse.Buffer.empty());
        // The file is opened once and closed once, also when the answer is rejected.
        EXPECT_EQ(1, reader.m_opened);
        EXPECT_EQ(1, reader.m_closed);
        EXPECT_EQ(c.progress, m_listener.m_total);
        EXPECT_EQ(c.progress, m_listener.m_received);
    }
}

TEST_F(HttpAttempt, RequestBodyThePeerNeverReadsEndsAfterTheSendDeadline)
{
    CQoHttpRequest::SetTimeouts(10000, 300, 40000);
    HttpPeer peer("silent", {});
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    IQoHttp::Request request = Get(peer.Port());
    // 64 MiB is more than the socket buffers hold, so with a peer that does not read, sending
    // stalls after the first part. That is why the sent count lies above 0 and below the full
    // size.
    request.Buffer.assign(size_t(64) * 1024 * 1024, 'x');

    EXPECT_EQ(IQoHttp::ERR_TIMEOUT, Run(request));
    EXPECT_GT(request.objResponse.nSendBytes, 0);
    EXPECT_LT(request.objResponse.nSendBytes, static_cast<int32_t>(request.Buffer.size()));
}

TEST_F(HttpAttempt, DownloadWhoseFileCannotOpenFailsAtOnce)
{
    // No peer is started. The result is a receive failure and not a connect failure, which shows
    // that the file is opened before a connection is tried.
    IQoHttp::Request request = Get(1);
    MemoryReader reader;
    reader.m_canOpen = false;
    request.bDownloadFile = true;
    request.pBufferReader = &reader;

    EXPECT_EQ(IQoHttp::ERR_RECV, Run(request));
    request.pBufferReader = nullptr;
    EXPECT_EQ(1, reader.m_opened);
}

// Set from the debug log callback while the test thread polls it, hence atomic.
std::atomic<bool> g_receiving { false };

void WatchReceive(const char* message, void*)
{
    // Compares the whole message, so a change to that log text would leave the test below waiting
    // forever.
    if (std::strcmp(message, "QoHttp: Begin recv!") == 0)
        g_receiving = true;
}

TEST_F(HttpAttempt, DestroyingDuringALongWaitReturnsSoon)
{
    CQoHttpRequest::SetTimeouts(10000, 10000, 60000);
    HttpPeer peer("silent", {});
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    IQoHttp::Request request = Get(peer.Port());
    g_receiving = false;
    // Installed before the transaction exists, as its thread could otherwise log the message
    // before anyone listens.
    QoLogSetDebugCapture(WatchReceive, nullptr);
    auto transaction = std::make_unique<CQoHttpRequest>(m_listener, &request);
    while (!g_receiving)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    // Destroys the transaction in the middle of its receive wait. With an idle limit of 60 s,
    // returning within 5 s means that the wait was interrupted and did not run out.
    transaction.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    QoLogSetDebugCapture(nullptr, nullptr);
    EXPECT_LT(took, std::chrono::seconds(5));
    // An interrupted attempt reports the same code as one that ran into its time limit.
    EXPECT_EQ(IQoHttp::ERR_TIMEOUT, request.nErrorCode);
}

} // namespace
