// Our Python HTTP peer, checked over a plain loopback socket: each mode's
// behaviour and the request bytes it records.
#include "HttpPeer.h"

#include "LoopbackClient.h"
#include "TempDir.h"

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A complete request without a body: the empty line ends it. It has no Connection header, so
// whether the connection stays open is up to the mode under test.
const std::string kGet = "GET /a?b=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// ReadToEnd returns only when the stream ends, so the one comparison checks both the reply bytes
// and the close. The recorded request must hold the three body bytes after the header block as
// well.
TEST(HttpPeerRaw, AnswersTheFileThenClosesAndRecordsTheRequest)
{
    TempDir files;
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    ASSERT_TRUE(WriteFileText(files / "reply", reply));
    HttpPeer peer("raw", { files / "reply" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    const std::string request = "POST /up HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc";
    LoopbackClient client(peer.Port());
    ASSERT_TRUE(client.Send(request));
    EXPECT_EQ(reply, client.ReadToEnd());
    EXPECT_EQ(std::vector<std::string> { request }, peer.Requests());
    EXPECT_EQ("http://127.0.0.1:" + std::to_string(peer.Port()) + "/x", peer.Url("/x"));
}

// The reply is read by its exact length, since ReadToEnd would wait for a close that does not come
// while the peer expects more requests. Ending the sending side is what makes the peer finish, and
// the empty rest shows it sent nothing beyond the two replies.
TEST(HttpPeerRaw, KeepOpenAnswersEveryRequestOnTheConnection)
{
    TempDir files;
    const std::string reply = "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nok";
    ASSERT_TRUE(WriteFileText(files / "reply", reply));
    HttpPeer peer("raw", { files / "reply", "--split", "--keep-open" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    LoopbackClient client(peer.Port());
    ASSERT_TRUE(client.Send(kGet));
    EXPECT_EQ(reply, client.Read(reply.size()));
    ASSERT_TRUE(client.Send(kGet));
    EXPECT_EQ(reply, client.Read(reply.size()));
    client.ShutdownWrite();
    EXPECT_EQ("", client.ReadToEnd());
    EXPECT_EQ(2u, peer.Requests().size());
}

// Each argument becomes one chunk. Chunk sizes are hexadecimal, so the 16 bytes of the second
// chunk are announced as 10, and the chunk of size 0 ends the body.
TEST(HttpPeerChunked, SendsTheChunksAndTheLastChunk)
{
    HttpPeer peer("chunked", { "abc", "0123456789abcdef" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    EXPECT_EQ("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
              "3\r\nabc\r\n10\r\n0123456789abcdef\r\n0\r\n\r\n",
        Exchange(peer.Port(), kGet));
    EXPECT_EQ(std::vector<std::string> { kGet }, peer.Requests());
}

// There is no Content-Length here, so only the close tells a reader where the body ends.
TEST(HttpPeerNoReason, StatusLineWithoutReasonThenClose)
{
    HttpPeer peer("no-reason", { "200", "body" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    LoopbackClient client(peer.Port());
    ASSERT_TRUE(client.Send(kGet));
    EXPECT_EQ("HTTP/1.1 200\r\n\r\nbody", client.ReadToEnd());
}

TEST(HttpPeerCookies, OneSetCookieLinePerValue)
{
    HttpPeer peer("cookies", { "sid=1; Path=/", "plain=2" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    EXPECT_EQ(
        "HTTP/1.1 200 OK\r\nSet-Cookie: sid=1; Path=/\r\nSet-Cookie: plain=2\r\nContent-Length: 0\r\n\r\n",
        Exchange(peer.Port(), kGet));
}

// Silence can only be watched for a while: the window is short, and an answer
// within it fails the test.
TEST(HttpPeerSilent, AcceptsAndNeverAnswers)
{
    HttpPeer peer("silent", {});
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    LoopbackClient client(peer.Port());
    ASSERT_TRUE(client.Ok());
    ASSERT_TRUE(client.Send(kGet));
    EXPECT_TRUE(client.QuietFor(200));
    // The request was sent, yet this mode leaves nothing in the record.
    EXPECT_TRUE(peer.Requests().empty());
}

// The header promises 100 bytes and 40 follow. The error starts at -1 so that the final 0 must
// have been written by ReadToEnd: the stream ended in order, only too early.
TEST(HttpPeerCloseMidBody, AnnouncesMoreThanItSends)
{
    HttpPeer peer("close-mid-body", { "100", "40" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    LoopbackClient client(peer.Port());
    ASSERT_TRUE(client.Send(kGet));
    int error = -1;
    EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + HttpPeer::Pattern(0, 40),
        client.ReadToEnd(&error));
    EXPECT_EQ(0, error);
}

// Only the error is compared, not the bytes: a reset may throw away data that had arrived but was
// not yet read.
TEST(HttpPeerCloseMidBody, ResetEndsTheStreamWithAnError)
{
    HttpPeer peer("close-mid-body", { "100", "40", "--reset" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    LoopbackClient client(peer.Port());
    ASSERT_TRUE(client.Send(kGet));
    int error = 0;
    client.ReadToEnd(&error);
    EXPECT_EQ(ECONNRESET, error);
}

// The body is 4 MiB, matching the announced 4194304, so that the sender is likely still writing
// when the peer resets after 1000 bytes. The record must hold exactly those first 1000 bytes,
// header included.
TEST(HttpPeerResetMidRequest, RecordsWhatItReadAndResetsTheSender)
{
    HttpPeer peer("reset-mid-request", { "1000" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    const std::string request = "POST /up HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4194304\r\n\r\n"
        + std::string(4 * 1024 * 1024, 'x');
    LoopbackClient client(peer.Port());
    // The reset meets the sender in the middle of its request, or, should the
    // buffers have taken it all, its next read.
    int error = 0;
    // A failed Send leaves its reason in errno, which has to be read before another call can
    // change it. Either code may appear: ECONNRESET reports the reset itself, EPIPE a write to a
    // connection already known to be broken.
    if (client.Send(request))
        client.ReadToEnd(&error);
    else
        error = errno;
    EXPECT_TRUE(error == ECONNRESET || error == EPIPE) << error;
    EXPECT_EQ(std::vector<std::string> { request.substr(0, 1000) }, peer.Requests());
}

// Four pieces with three waits of 50 ms between them.
TEST(HttpPeerSlow, SendsThePatternInDelayedPieces)
{
    HttpPeer peer("slow", { "300", "75", "50" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = Exchange(peer.Port(), kGet);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Length: 300\r\n\r\n" + HttpPeer::Pattern(0, 300), answer);
    // Three waits of 50 ms make at least 150 ms. There is no upper bound, because a busy machine
    // may take longer.
    EXPECT_GE(elapsed, std::chrono::milliseconds(150));
}

// Serves 1000 patterned bytes from a temporary directory. The members are built before SetUp runs,
// and SetUp writes the file before a test starts its peer on it.
class HttpPeerFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WriteFileText(m_files / "served", m_content)); }

    // The range is the part after "bytes=", such as "400-"; an empty one sends no Range header.
    // The header line brings its own line end, so the last CR LF forms the closing empty line in
    // both cases.
    std::string Get(const HttpPeer& peer, const std::string& range)
    {
        const std::string line = range.empty() ? "" : "Range: bytes=" + range + "\r\n";
        return Exchange(peer.Port(), "GET /served HTTP/1.1\r\nHost: 127.0.0.1\r\n" + line + "\r\n");
    }

    TempDir m_files;
    const std::string m_content = HttpPeer::Pattern(7, 1007);
};

// Of 1000 bytes, "400-" leaves 400 to 999, which is 600 bytes. The offset 1000 is one past the
// last byte, so it gets 416 with an empty body and the full size in Content-Range. The requests
// are recorded in order, so index 1 is the one with "400-".
TEST_F(HttpPeerFile, HonoursTheRange)
{
    HttpPeer peer("file", { m_files / "served" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + m_content, Get(peer, ""));
    EXPECT_EQ(
        "HTTP/1.1 206 Partial Content\r\nContent-Length: 600\r\nContent-Range: bytes 400-999/1000\r\n\r\n"
            + m_content.substr(400),
        Get(peer, "400-"));
    EXPECT_EQ("HTTP/1.1 416 Requested Range Not Satisfiable\r\nContent-Range: bytes */1000\r\n"
              "Content-Length: 0\r\n\r\n",
        Get(peer, "1000-"));
    const std::vector<std::string> requests = peer.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_NE(std::string::npos, requests[1].find("\r\nRange: bytes=400-\r\n"));
}

TEST_F(HttpPeerFile, CutsEveryConnectionAfterTheCount)
{
    HttpPeer peer("file", { m_files / "served", "--cut-after", "300" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    // Resuming from each cut, as a download does, gets the file whole.
    std::string got;
    int connections = 0;
    // The limit of ten connections and the stop on an empty body keep the loop finite when the
    // peer makes no progress.
    while (got.size() < m_content.size() && connections < 10) {
        ++connections;
        // The number of bytes held is also the offset of the next missing one: after the first cut
        // at 300 the next request asks for "300-". The first request has no range.
        const Answer answer = SplitAnswer(Get(peer, got.empty() ? "" : std::to_string(got.size()) + "-"));
        EXPECT_LE(answer.body.size(), 300u);
        if (answer.body.empty())
            break;
        got += answer.body;
    }
    EXPECT_EQ(m_content, got);
    // With a cut at 300 the length grows to 300, 600, 900 and then 1000, so the fourth connection
    // brings the last 100 bytes.
    EXPECT_EQ(4, connections);
}

// The clients stay open in the vector while the others connect, since the answers depend on how
// many are open at once. They are held by pointer because a LoopbackClient cannot be copied or
// moved.
TEST(HttpPeerGated, AnswersOnlyOnceEnoughConnectionsAreOpen)
{
    const int count = 200;
    HttpPeer peer("gated", { std::to_string(count) });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<LoopbackClient>(peer.Port()));
        ASSERT_TRUE(clients.back()->Ok());
        ASSERT_TRUE(
            clients.back()->Send("GET /item/" + std::to_string(i) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        // At index 198, 199 clients are connected and have sent their requests, one short of the
        // count, so the first must still be waiting. The next pass opens the 200th.
        if (i == count - 2) {
            EXPECT_TRUE(clients.front()->QuietFor(200));
        }
    }
    // Each answer carries the target its own client asked for, so answers given to the wrong
    // connection would show.
    for (int i = 0; i < count; ++i) {
        const std::string target = "/item/" + std::to_string(i);
        EXPECT_EQ("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(target.size())
                + "\r\n\r\n" + target,
            clients[i]->ReadToEnd());
    }
    EXPECT_EQ(static_cast<size_t>(count), peer.Requests().size());
}

// The connection inside the block shows that the port was accepting. Once the block has destroyed
// the peer, a new connection to the same port must fail.
TEST(HttpPeerStop, TheDestructorEndsThePeer)
{
    int port = 0;
    {
        HttpPeer peer("silent", {});
        ASSERT_TRUE(peer.Ok()) << peer.Failure();
        port = peer.Port();
        LoopbackClient held(port);
        EXPECT_TRUE(held.Ok());
    }
    LoopbackClient client(port);
    EXPECT_FALSE(client.Ok());
}

// The failure text has to name the mode that was asked for.
TEST(HttpPeerStart, AnUnknownModeFailsToStart)
{
    HttpPeer peer("no-such-mode", {});
    EXPECT_FALSE(peer.Ok());
    EXPECT_NE(std::string::npos, peer.Failure().find("no-such-mode")) << peer.Failure();
}

} // namespace
