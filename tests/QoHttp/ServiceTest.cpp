// The service as the game thread drives it: requests sent as copies, finished
// ones popped in the order they finish, retries on the same id, the host
// cache, teardown while attempts wait, and the singleton's guards.
#include "HttpPeer.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "LoopbackSocket.h"
#include "QoCheck.h"
#include "QoLog.h"
#include "QoTime.h"
#include "ServiceFixture.h"
#include "TempDir.h"
#include "TestResolver.h"

#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

// A complete answer that the raw peer serves from a file. Content-Length has to match the body, 5
// for hello.
const char kHello[] = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";

class HttpService : public HttpServiceTest {
protected:
    TempDir m_dir;
};

TEST_F(HttpService, RetriesOnTheSameIdThenReportsTheLastCode)
{
    // The socket keeps the port taken for the whole test while connecting to it fails, so every
    // attempt ends with ERR_CONNECT.
    BoundSocket refused(-1);
    ASSERT_NE(0, refused.Port());
    IQoHttp::Request request = Get("127.0.0.1", refused.Port(), "/");
    // Counts the attempts after the first, so 2 allows three in all. The service counts it down on
    // the request, which comes back with 0.
    request.ucRetry = 2;
    request.AddHeader("X-Kept", "1");
    LogCapture log;

    RequestPtr done = Fetch(request);
    EXPECT_EQ(IQoHttp::ERR_CONNECT, done->nErrorCode);
    EXPECT_EQ(0, done->ucRetry);
    EXPECT_EQ("1", done->Header["X-Kept"]);
    std::vector<std::string> failures;
    for (const std::string& line : log.Lines()) {
        // 27 is the length of the compared prefix; the two must change together.
        if (line.compare(0, 27, "QoHttp: HttpRequest failed!") == 0)
            failures.push_back(line);
    }
    const std::string head = "QoHttp: HttpRequest failed! ErrorCode:5. SockectErrno:0. RequestTime:0. Retry:";
    // Code 5 is ERR_CONNECT. Each line shows the retries still left when that attempt failed, and
    // comparing the whole list checks both the number of attempts and their order.
    EXPECT_EQ(std::vector<std::string>({ head + "2.", head + "1.", head + "0." }), failures);
}

TEST_F(HttpService, ALaterRequestThatFinishesFirstIsPoppedFirst)
{
    ASSERT_TRUE(WriteFileText(m_dir / "answer", kHello));
    HttpPeer fast("raw", { m_dir / "answer" });
    // Holds every answer until a second connection comes.
    HttpPeer gate("gated", { "2" });
    ASSERT_TRUE(fast.Ok()) << fast.Failure();
    ASSERT_TRUE(gate.Ok()) << gate.Failure();
    // With nothing finished, PopResponse returns null at once instead of blocking; the polling in
    // Next depends on that.
    EXPECT_EQ(nullptr, m_service->PopResponse());

    IQoHttp::Request held = Get("127.0.0.1", gate.Port(), "/held");
    IQoHttp::Request quick = Get("127.0.0.1", fast.Port(), "/quick");
    // Sent first, but the gate has only one connection and cannot answer yet. The quick request
    // therefore finishes first by construction, not by lucky timing.
    ASSERT_TRUE(m_service->SendRequest(held));
    ASSERT_TRUE(m_service->SendRequest(quick));
    RequestPtr first = Next();
    EXPECT_EQ(quick.uReqId, first->uReqId);
    EXPECT_EQ("hello", Body(*first));
    EXPECT_EQ(nullptr, m_service->PopResponse());
    // The held request has received nothing, so it has no progress record, and an id that is not
    // in use gives null in the same way.
    EXPECT_EQ(nullptr, m_service->GetDownloadInfo(held.uReqId));
    EXPECT_EQ(nullptr, m_service->GetDownloadInfo(0xfffffff0u));

    IQoHttp::Request opener = Get("127.0.0.1", gate.Port(), "/opener");
    ASSERT_TRUE(m_service->SendRequest(opener));
    // Keyed by id because the opener releases both answers at once and either may finish first.
    std::map<uint32_t, std::string> bodies;
    for (int i = 0; i < 2; ++i) {
        RequestPtr done = Next();
        EXPECT_EQ(IQoHttp::ERR_SUCC, done->nErrorCode);
        bodies[done->uReqId] = Body(*done);
    }
    EXPECT_EQ(
        (std::map<uint32_t, std::string> { { held.uReqId, "/held" }, { opener.uReqId, "/opener" } }), bodies);
}

TEST_F(HttpService, ManyRequestsInFlightShareOneLookupOfTheirHost)
{
    // The gate forces real concurrency: if the service ran fewer than 200 requests at a time, none
    // would be answered.
    const int kCount = 200;
    // Answers nothing until all of them are connected.
    HttpPeer gate("gated", { std::to_string(kCount) });
    ASSERT_TRUE(gate.Ok()) << gate.Failure();
    std::vector<uint32_t> ids;
    for (int i = 0; i < kCount; ++i) {
        IQoHttp::Request request = Get("gated.qo.test", gate.Port(), "/r/" + std::to_string(i));
        ids.push_back(request.uReqId);
        ASSERT_TRUE(m_service->SendRequest(request));
    }
    std::map<uint32_t, std::string> bodies;
    for (int i = 0; i < kCount; ++i) {
        RequestPtr done = Next();
        EXPECT_EQ(IQoHttp::ERR_SUCC, done->nErrorCode);
        bodies[done->uReqId] = Body(*done);
    }
    ASSERT_EQ(static_cast<size_t>(kCount), bodies.size());
    // The gate echoes each request's path, so a body delivered under the wrong id would be caught
    // here.
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ("/r/" + std::to_string(i), bodies[ids[i]]);
    EXPECT_EQ(1, ResolverLookups("gated.qo.test"));

    // The gate is already open, so one more connection is answered directly. The lookup count
    // staying at 1 shows that the address outlives the requests that first needed it.
    IQoHttp::Request later = Get("gated.qo.test", gate.Port(), "/later");
    EXPECT_EQ("/later", Body(*Fetch(later)));
    EXPECT_EQ(1, ResolverLookups("gated.qo.test"));
}

TEST_F(HttpService, AHostThatDoesNotResolveIsNotCached)
{
    IQoHttp::Request request = Get("nowhere.invalid", 80, "/");
    EXPECT_EQ(IQoHttp::ERR_GETHOSTBYNAME, Fetch(request)->nErrorCode);
    EXPECT_EQ(IQoHttp::ERR_GETHOSTBYNAME, Fetch(request)->nErrorCode);
    // Fetch sends a copy, so one request object can go out twice. With no retries set, each send
    // makes one lookup, and a total of 2 means the failure was not remembered.
    EXPECT_EQ(2, ResolverLookups("nowhere.invalid"));
}

// Atomic because the transactions' threads log while the test thread spins on the count.
std::atomic<int> g_receiving { 0 };

void CountReceiving(const char* message, void*)
{
    // The whole message must match: if the service's wording changes, the count stays at 0 and the
    // wait in the test below never ends.
    if (std::strcmp(message, "QoHttp: Begin recv!") == 0)
        ++g_receiving;
}

TEST_F(HttpService, ReleasingWhileAttemptsWaitReturnsSoon)
{
    // Every limit is far above the 5000 allowed below, so a release that sat out any of them would
    // fail the test.
    CQoHttp::SetTimeouts(10000, 10000, 60000);
    HttpPeer silent("silent", {});
    ASSERT_TRUE(silent.Ok()) << silent.Failure();
    g_receiving = 0;
    QoLogSetDebugCapture(CountReceiving, nullptr);
    for (int i = 0; i < 3; ++i) {
        IQoHttp::Request request = Get("127.0.0.1", silent.Port(), "/");
        ASSERT_TRUE(m_service->SendRequest(request));
    }
    // Releasing earlier could catch attempts that are not yet waiting for an answer, which is the
    // case under test.
    while (g_receiving < 3)
        std::this_thread::yield();
    const uint32_t start = TimeGetTime();
    IQoHttp::ReleaseInstance();
    // Unsigned subtraction gives the right span even if the 32-bit clock wraps between the two
    // readings.
    const uint32_t took = TimeGetTime() - start;
    QoLogSetDebugCapture(nullptr, nullptr);
    // TearDown will call ReleaseInstance again, so releasing with no instance has to be harmless.
    EXPECT_EQ(nullptr, IQoHttp::GetInstance());
    EXPECT_LT(took, 5000u);
}

TEST_F(HttpService, ASecondServiceIsRefusedAndTheFirstKeepsAnswering)
{
    ASSERT_TRUE(WriteFileText(m_dir / "answer", kHello));
    HttpPeer peer("raw", { m_dir / "answer" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    {
        LogCapture log;
        EXPECT_FALSE(IQoHttp::CreateInstance());
        EXPECT_EQ(1u, CountLinesLike(log, AssertLine("!CQoHttp::s_singleton", "QoHttp/src/QoHttp")));
    }
    // The refused call must leave the running instance in place, since m_service still points to
    // it.
    ASSERT_EQ(m_service, IQoHttp::GetInstance());
    IQoHttp::Request request = Get("127.0.0.1", peer.Port(), "/");
    EXPECT_EQ("hello", Body(*Fetch(request)));
}

TEST_F(HttpService, ThePointerFormTakesTheRequestAndRefusesNull)
{
    ASSERT_TRUE(WriteFileText(m_dir / "answer", kHello));
    HttpPeer peer("raw", { m_dir / "answer" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    {
        LogCapture log;
        // The cast selects the pointer overload explicitly.
        EXPECT_FALSE(m_service->SendRequest(static_cast<IQoHttp::Request*>(nullptr)));
        EXPECT_TRUE(HasCheckLine(log, "pRequest", "QoHttp/src/QoHttp"));
    }
    IQoHttp::Request* owned = QO_NEW(IQoHttp::Request);
    ASSERT_NE(nullptr, owned);
    owned->strMethod = "GET";
    owned->strHost = "127.0.0.1";
    owned->usPort = static_cast<uint16_t>(peer.Port());
    // From here the service owns the request, so the test must not free it; Next hands the
    // ownership back in a RequestPtr.
    ASSERT_TRUE(m_service->SendRequest(owned));
    RequestPtr done = Next();
    // The same address comes back: unlike the reference form, this one sends the object itself and
    // makes no copy.
    EXPECT_EQ(owned, done.get());
    EXPECT_EQ("hello", Body(*done));
}

} // namespace
