// Process hands over one finished HTTP request, then one socket event, per
// call; the HTTP results come from the real service talking to our HTTP peer.

#include "GamePeer.h"
#include "HttpPeer.h"
#include "IQoHttp.h"
#include "LoopbackSocket.h"
#include "NetFixture.h"

#include <algorithm>

namespace {

class RecordingHttpListener : public IQoNetwork::HttpListener {
public:
    explicit RecordingHttpListener(RecordingListener& into)
        : m_into(into)
    {
    }
    void OnHttpRespose(unsigned uReqId, const std::vector<char>& buffer) override
    {
        Add("response " + std::to_string(uReqId) + " " + std::string(buffer.begin(), buffer.end()));
    }
    void OnHttpError(unsigned uReqId, int nErrorCode) override
    {
        Add("error " + std::to_string(uReqId) + " " + std::to_string(nErrorCode));
    }

    std::vector<std::string> results;

private:
    // Into the socket listener's record too, so one call's order shows.
    void Add(const std::string& line)
    {
        results.push_back(line);
        m_into.events.push_back(line);
        ++m_into.calls;
    }

    RecordingListener& m_into;
};

IQoHttp::Request Get(int port)
{
    IQoHttp::Request request;
    request.strMethod = "GET";
    request.strHost = "127.0.0.1";
    request.usPort = static_cast<uint16_t>(port);
    request.strAction = "/";
    return request;
}

} // namespace

TEST_F(NetTest, ProcessGivesOneHttpResultThenOneSocketEvent)
{
    HttpPeer http("chunked", { "hel", "lo" });
    ASSERT_TRUE(http.Ok()) << http.Failure();
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    BoundSocket refusing(-1);
    RecordingHttpListener httpListener(m_listener);
    ASSERT_TRUE(m_net->Init(&m_listener, &httpListener));
    ASSERT_TRUE(ConnectToPeer(peer, 1));
    // Socket events for every call while the requests are under way.
    const int kBurst = 500;
    ASSERT_EQ("ok", peer.Command("burst 1 " + std::to_string(kBurst)));
    ASSERT_TRUE(WaitQueued(kBurst));

    ASSERT_TRUE(IQoHttp::CreateInstance());
    IQoHttp* service = IQoHttp::GetInstance();
    ASSERT_TRUE(service->Init());
    IQoHttp::Request good = Get(http.Port());
    IQoHttp::Request bad = Get(refusing.Port());
    ASSERT_TRUE(service->SendRequest(good));
    ASSERT_TRUE(service->SendRequest(bad));
    int both = 0;
    for (int call = 0; call < kBurst; ++call) {
        const size_t before = m_listener.events.size();
        m_net->Process();
        const std::vector<std::string> made(m_listener.events.begin() + before, m_listener.events.end());
        ASSERT_GE(made.size(), 1u);
        ASSERT_LE(made.size(), 2u);
        // The socket event is last; an HTTP result, when there is one, first.
        ASSERT_EQ(ReadLine(1, GamePeer::Frame(std::to_string(call))), made.back());
        both += made.size() == 2 ? 1 : 0;
        // A frame's pace, so the requests finish while socket events wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(PumpUntil([&] { return httpListener.results.size() >= 2; }));
    EXPECT_GE(both, 1);
    std::vector<std::string> expected = { "response " + std::to_string(good.uReqId) + " hello",
        "error " + std::to_string(bad.uReqId) + " 5" };
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> got = httpListener.results;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(expected, got);

    // Scripts can release the service; Process goes on without it.
    IQoHttp::ReleaseInstance();
    const size_t before = m_listener.events.size();
    m_net->Process();
    EXPECT_EQ(before, m_listener.events.size());
}
