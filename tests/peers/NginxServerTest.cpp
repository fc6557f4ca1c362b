// The nginx fixture, checked over a plain loopback socket: what the HTTP tests
// rely on it to answer.
#include "NginxServer.h"

#include "HttpPeer.h"
#include "LoopbackClient.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The sending side stays open, so it is "Connection: close" that makes nginx end the stream and
// lets the read finish. Extra headers go in the middle of the block, so each must end with its own
// CR LF.
std::string Get(const NginxServer& server, const std::string& path, const std::string& extra = "")
{
    return Exchange(server.Port(),
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Connection: close\r\n\r\n", false);
}

// A socket listening on 127.0.0.1:port, or -1 when the port is taken.
int ListenOn(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // bind and listen are tried only on a valid socket, and a failure at any step falls through to
    // the one cleanup below. On success the caller owns the descriptor and has to close it.
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
        && listen(fd, 1) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Gives each test a server of its own with a 1000-byte file at /a.bin. The server is started by
// its constructor, before SetUp, which checks it first so that a failed start is reported with its
// reason. File names are appended straight to Root(), so that path has to end with a slash.
class NginxServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Ok()) << m_server.Failure();
        ASSERT_TRUE(WriteFileText(m_server.Root() + "a.bin", m_file));
    }

    NginxServer m_server;
    const std::string m_file = HttpPeer::Pattern(0, 1000);
};

TEST_F(NginxServerTest, ServesTheFileWhole)
{
    const Answer answer = SplitAnswer(Get(m_server, "/a.bin"));
    EXPECT_EQ(0u, answer.head.find("HTTP/1.1 200 OK\r\n")) << answer.head;
    EXPECT_NE(std::string::npos, answer.head.find("\r\nContent-Length: 1000\r\n")) << answer.head;
    EXPECT_EQ(m_file, answer.body);
    EXPECT_EQ("http://127.0.0.1:" + std::to_string(m_server.Port()) + "/", m_server.BaseUrl());
}

// Skipping 100 of 1000 bytes leaves 900, numbered 100 to 999. The log line holds the request line,
// the status, the 900 body bytes sent and the Range header as received, which lets other tests see
// how a download was resumed.
TEST_F(NginxServerTest, RangeFromAnOffsetGivesTheRestWithContentRange)
{
    const Answer answer = SplitAnswer(Get(m_server, "/a.bin", "Range: bytes=100-\r\n"));
    EXPECT_EQ(0u, answer.head.find("HTTP/1.1 206 Partial Content\r\n")) << answer.head;
    EXPECT_NE(std::string::npos, answer.head.find("\r\nContent-Range: bytes 100-999/1000\r\n"))
        << answer.head;
    EXPECT_EQ(m_file.substr(100), answer.body);
    const std::string log = m_server.AccessLog();
    EXPECT_NE(std::string::npos, log.find("\"GET /a.bin HTTP/1.1\" 206 900 \"bytes=100-\"\n")) << log;
}

// The last byte is number 999, so an offset of 1000 has nothing to give. The asterisk stands where
// the range would be, and the size is still told.
TEST_F(NginxServerTest, RangePastTheEndGives416)
{
    const Answer answer = SplitAnswer(Get(m_server, "/a.bin", "Range: bytes=1000-\r\n"));
    EXPECT_EQ(0u, answer.head.find("HTTP/1.1 416 Requested Range Not Satisfiable\r\n")) << answer.head;
    EXPECT_NE(std::string::npos, answer.head.find("\r\nContent-Range: bytes */1000\r\n")) << answer.head;
}

// Three answers of different kinds are found by their log lines, and their positions in the text
// give the order. A request without a Range header is logged with "-", and "bytes=999-" fetches
// one byte. The size of the 404 answer is left out of the search, since it is that of an error
// page.
TEST_F(NginxServerTest, AccessLogHasEveryAnsweredRequestInOrder)
{
    Get(m_server, "/a.bin");
    Get(m_server, "/missing.bin");
    Get(m_server, "/a.bin", "Range: bytes=999-\r\n");
    const std::string log = m_server.AccessLog();
    const size_t whole = log.find("\"GET /a.bin HTTP/1.1\" 200 1000 \"-\"\n");
    const size_t missing = log.find("\"GET /missing.bin HTTP/1.1\" 404 ");
    const size_t last = log.find("\"GET /a.bin HTTP/1.1\" 206 1 \"bytes=999-\"\n");
    ASSERT_NE(std::string::npos, whole) << log;
    ASSERT_NE(std::string::npos, missing) << log;
    ASSERT_NE(std::string::npos, last) << log;
    EXPECT_LT(whole, missing);
    EXPECT_LT(missing, last);
    // This marker must not appear in the text handed to the tests.
    EXPECT_EQ(std::string::npos, log.find("qo-log-barrier")) << log;
}

// nginx serves plain files to GET and HEAD only, so a POST to an existing file is refused with
// 405, not 404.
TEST_F(NginxServerTest, PostToAFileGives405)
{
    const std::string answer = Exchange(m_server.Port(),
        "POST /a.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc",
        false);
    EXPECT_EQ(0u, answer.find("HTTP/1.1 405 Not Allowed\r\n")) << answer;
}

// Both servers live at the same time. The file written under the second root is served by the
// second and gives 404 on the first, so the roots are separate as well as the ports, which lie
// between 20000 and 30000.
TEST(NginxServerPorts, TwoServersRunSideBySideOnTheirOwnPorts)
{
    NginxServer first;
    NginxServer second;
    ASSERT_TRUE(first.Ok()) << first.Failure();
    ASSERT_TRUE(second.Ok()) << second.Failure();
    EXPECT_NE(first.Port(), second.Port());
    for (const NginxServer* server : { &first, &second }) {
        EXPECT_GE(server->Port(), 20000);
        EXPECT_LE(server->Port(), 30000);
    }
    ASSERT_TRUE(WriteFileText(second.Root() + "only-here.txt", "second"));
    EXPECT_EQ("second", SplitAnswer(Get(second, "/only-here.txt")).body);
    EXPECT_EQ(0u, Get(first, "/only-here.txt").find("HTTP/1.1 404 Not Found\r\n"));
}

// A port another socket listens on: nginx reports it in use and the fixture
// moves to another.
TEST(NginxServerPorts, APortInUseIsChosenAgain)
{
    int taken = -1;
    int port = 20000;
    // Stops at the first port that could be taken; the socket is kept open so that the port stays
    // busy.
    for (; port <= 30000 && taken < 0; ++port)
        taken = ListenOn(port);
    ASSERT_GE(taken, 0);
    // The loop still counts up once after the pass that succeeded: when 20000 is taken at once,
    // port is already 20001 here.
    const int busy = port - 1;
    // The taken socket is closed only after the constructor has returned, so the port is in use
    // for the whole start of the server.
    NginxServer server(0, busy);
    close(taken);
    ASSERT_TRUE(server.Ok()) << server.Failure();
    EXPECT_NE(busy, server.Port());
    ASSERT_TRUE(WriteFileText(server.Root() + "a.txt", "moved"));
    EXPECT_EQ("moved", SplitAnswer(Get(server, "/a.txt")).body);
}

// Nothing may listen on the port after the destructor, so the new connection has to be refused.
TEST(NginxServerStop, TheDestructorEndsTheServer)
{
    int port = 0;
    {
        NginxServer server;
        ASSERT_TRUE(server.Ok()) << server.Failure();
        port = server.Port();
    }
    LoopbackClient client(port);
    EXPECT_FALSE(client.Ok());
}

// nginx lets the first second's worth through unlimited, then holds the rate:
// two seconds' worth takes about one second more.
TEST(NginxServerLimit, LimitRateSlowsTheAnswer)
{
    // The rate is in bytes per second: 65536 here, against a file of 131072 bytes.
    const long rate = 64 * 1024;
    NginxServer server(rate);
    ASSERT_TRUE(server.Ok()) << server.Failure();
    const std::string file = HttpPeer::Pattern(0, static_cast<size_t>(2 * rate));
    ASSERT_TRUE(WriteFileText(server.Root() + "big.bin", file));
    const auto start = std::chrono::steady_clock::now();
    const std::string body = SplitAnswer(Get(server, "/big.bin")).body;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(file, body);
    // About one second is expected and half of it is demanded, which leaves room for timing
    // differences. The comparison above shows that the limit delays the body without cutting it.
    EXPECT_GE(elapsed, std::chrono::milliseconds(500));
}

} // namespace
