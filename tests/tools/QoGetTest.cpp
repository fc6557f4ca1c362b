// qoget run as a child process against a real nginx: what a studio sees when
// it checks its patch server with the runtime's own requests.

#include "LoopbackSocket.h"
#include "NginxServer.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Bytes that differ at every offset within a period longer than any read, so
// a piece written twice or at the wrong place shows.
std::string Pattern(size_t size)
{
    // A fixed seed makes the sequence repeatable, so Pattern(300000) is also the first 300000
    // bytes of Pattern(400000). The unsigned arithmetic wraps modulo 2^32 by definition, which the
    // generator relies on.
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods: the lowest byte alone would cycle every 256 steps and hide a misplaced block.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Hands back exit status, standard output and standard error separately, so a test can tell body
// bytes from the report lines.
ProgramRun RunQoGet(const std::vector<std::string>& args)
{
    return RunTool(QOGET_PATH, args);
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// GoogleTest builds a new fixture for each test, so every test has its own server, folder and
// access log, and a log check sees just the requests of that test.
class QoGet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so a server that did not start is
        // reported once with its reason and not as a string of failed downloads.
        ASSERT_TRUE(m_server.Ok()) << m_server.Failure();
        ASSERT_TRUE(WriteFileText(m_server.Root() + "patch.bin", m_served));
    }

    // Adds no separator, so the path is given without a leading slash: "patch.bin" reaches the
    // server as /patch.bin.
    std::string Url(const std::string& path) const { return m_server.BaseUrl() + path; }

    NginxServer m_server;
    TempDir m_dir;
    // Several reads of the service's 4095-byte receive buffer.
    const std::string m_served = Pattern(300000);
    // Members are initialised in declaration order, so m_dir has to stay above this line, which
    // builds the path from it.
    const std::string m_out = m_dir / "patch.bin";
};

TEST_F(QoGet, FreshDownloadWritesTheServedFile)
{
    const ProgramRun run = RunQoGet({ Url("patch.bin"), "-o", m_out });
    EXPECT_EQ(0, run.status) << run.err;
    // The report goes to standard error even when the body goes to a file. The number in brackets
    // belongs to the transfer result, separate from the HTTP status.
    EXPECT_TRUE(Contains(run.err, "qoget: status 200, ERR_SUCC (0), 300000 bytes\n")) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(m_served, ReadFileText(m_out));
    // The logged fields end in status, body bytes and the request's Range header; nginx writes "-"
    // for a header that was not sent, which proves a plain request for the whole file.
    EXPECT_TRUE(Contains(m_server.AccessLog(), "\"GET /patch.bin HTTP/1.1\" 200 300000 \"-\"\n"))
        << m_server.AccessLog();
}

TEST_F(QoGet, ResumeAsksForTheRestAndAppendsIt)
{
    // The local size becomes the start of the range. With 100000 bytes on disk the next offset is
    // 100000, and 300000 - 100000 leaves the 200000 bytes that the report and the log must both
    // show.
    ASSERT_TRUE(WriteFileText(m_out, m_served.substr(0, 100000)));
    const ProgramRun run = RunQoGet({ Url("patch.bin"), "-o", m_out, "--resume" });
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_TRUE(Contains(run.err, "qoget: status 206, ERR_SUCC (0), 200000 bytes\n")) << run.err;
    EXPECT_EQ(m_served, ReadFileText(m_out));
    EXPECT_TRUE(Contains(m_server.AccessLog(), "\" 206 200000 \"bytes=100000-\"\n")) << m_server.AccessLog();
}

TEST_F(QoGet, ResumeOfACompleteFileIs416AndLeavesIt)
{
    // All 300000 bytes are present, so a resume starts at offset 300000, one past the last byte,
    // and no range can be served. Exit status 0 shows that this 416 counts as done.
    ASSERT_TRUE(WriteFileText(m_out, m_served));
    const ProgramRun run = RunQoGet({ Url("patch.bin"), "-o", m_out, "--resume" });
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_TRUE(Contains(run.err, "qoget: status 416, ERR_SUCC (0), 0 bytes\n")) << run.err;
    EXPECT_EQ(m_served, ReadFileText(m_out));
    EXPECT_TRUE(Contains(m_server.AccessLog(), "\" 416 ")) << m_server.AccessLog();
}

// A file longer than the server's also gets 416, but it is not complete.
TEST_F(QoGet, ResumeOfALongerFileFails)
{
    // The status line is the same as for a complete file, so only the exit status tells the two
    // apart: 300004 local bytes against 300000 on the server must give 1, and the local file keeps
    // its tail.
    const std::string longer = m_served + "tail";
    ASSERT_TRUE(WriteFileText(m_out, longer));
    const ProgramRun run = RunQoGet({ Url("patch.bin"), "-o", m_out, "--resume" });
    EXPECT_EQ(1, run.status) << run.err;
    EXPECT_TRUE(Contains(run.err, "qoget: status 416, ERR_SUCC (0), 0 bytes\n")) << run.err;
    EXPECT_EQ(longer, ReadFileText(m_out));
}

TEST_F(QoGet, WithoutResumeALongerFileIsReplaced)
{
    // The old file begins with the very bytes being served, so a download that overwrote it
    // without cutting it short would leave 100000 stale bytes at the end, and only the full
    // comparison would show them.
    ASSERT_TRUE(WriteFileText(m_out, Pattern(400000)));
    const ProgramRun run = RunQoGet({ Url("patch.bin"), "-o", m_out });
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(m_served, ReadFileText(m_out));
    EXPECT_TRUE(Contains(m_server.AccessLog(), " 200 300000 \"-\"\n")) << m_server.AccessLog();
}

TEST_F(QoGet, NotFoundFailsAndStoresNothing)
{
    const ProgramRun run = RunQoGet({ Url("missing.bin"), "-o", m_out });
    EXPECT_EQ(1, run.status) << run.err;
    // ERR_SUCC next to 404 means the exchange itself worked; the exit status of 1 comes from the
    // HTTP status. The error page is not counted and must not end up in the output file.
    EXPECT_TRUE(Contains(run.err, "qoget: status 404, ERR_SUCC (0), 0 bytes\n")) << run.err;
    EXPECT_EQ("", ReadFileText(m_out));
}

TEST_F(QoGet, WithoutAFileTheBodyGoesToStandardOutput)
{
    const ProgramRun run = RunQoGet({ Url("patch.bin"), "-H", "X-Studio: check" });
    EXPECT_EQ(0, run.status) << run.err;
    // Compared inside EXPECT_TRUE so that a mismatch prints a size and not 300000 bytes of binary
    // data.
    EXPECT_TRUE(run.out == m_served) << run.out.size() << " bytes on stdout";
    EXPECT_TRUE(Contains(run.err, "qoget: status 200, ERR_SUCC (0), 300000 bytes\n")) << run.err;

    // Without -o the server's error page is passed on to standard output, unlike the -o case,
    // while the exit status still reports the failure.
    const ProgramRun missing = RunQoGet({ Url("missing.bin") });
    EXPECT_EQ(1, missing.status) << missing.err;
    EXPECT_TRUE(Contains(missing.out, "404")) << missing.out;
}

// A user's Range wins over the one --resume would make.
TEST_F(QoGet, AGivenRangeIsSentAsWritten)
{
    // The five bytes on disk and a range from offset 5 meet exactly, so appending the reply gives
    // the whole file.
    ASSERT_TRUE(WriteFileText(m_out, m_served.substr(0, 5)));
    const ProgramRun run = RunQoGet({ Url("patch.bin"), "-o", m_out, "--resume", "-H", "Range: bytes=5-" });
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(m_served, ReadFileText(m_out));
    const std::string log = m_server.AccessLog();
    EXPECT_TRUE(Contains(log, "\"bytes=5-\"\n")) << log;
}

// Plain lines off a terminal; nginx's rate limit spreads the download over
// about two seconds, so several lines are due.
TEST(QoGetProgress, PlainLinesCountUpToTheTotal)
{
    // The argument is the rate in bytes per second: 200000 bytes at 100000 take about two seconds.
    NginxServer server(100000);
    ASSERT_TRUE(server.Ok()) << server.Failure();
    ASSERT_TRUE(WriteFileText(server.Root() + "slow.bin", Pattern(200000)));
    TempDir dir;
    const ProgramRun run = RunQoGet({ server.BaseUrl() + "slow.bin", "-o", dir / "slow.bin" });
    EXPECT_EQ(0, run.status) << run.err;
    // Starts below zero so that a first line reporting 0 bytes passes the not-decreasing check.
    long long last = -1;
    int lines = 0;
    // Visits each "qoget: " in the error output. The closing "qoget: status ..." line does not
    // match the two-number format, so sscanf returns less than 2 and the line is passed over.
    for (size_t at = run.err.find("qoget: "); at != std::string::npos; at = run.err.find("qoget: ", at + 1)) {
        long long received = 0;
        long long total = 0;
        if (std::sscanf(run.err.c_str() + at, "qoget: %lld of %lld bytes, ", &received, &total) != 2)
            continue;
        EXPECT_EQ(200000, total) << run.err;
        EXPECT_GE(received, last) << run.err;
        last = received;
        ++lines;
    }
    EXPECT_GE(lines, 2) << run.err;
    // The last progress line has to reach the total, not stop at whatever the previous interval
    // had counted.
    EXPECT_EQ(200000, last) << run.err;
    // A carriage return would redraw a line in place, which makes sense on a terminal but garbles
    // a captured log.
    EXPECT_EQ(std::string::npos, run.err.find('\r')) << run.err;
}

TEST(QoGetFailure, RetriesAreTheService)
{
    // Bound, not listening: a connect is refused at once.
    BoundSocket refused(-1);
    ASSERT_NE(0, refused.Port());
    const ProgramRun run
        = RunQoGet({ "http://127.0.0.1:" + std::to_string(refused.Port()) + "/a", "--retry", "2" });
    EXPECT_EQ(1, run.status) << run.err;
    // The counter runs down to zero, so --retry 2 gives three messages: 2, 1 and 0. A "Retry:3."
    // would mean the option was not taken over.
    for (const char* retry : { "Retry:2.", "Retry:1.", "Retry:0." })
        EXPECT_TRUE(Contains(run.err, retry)) << run.err;
    EXPECT_FALSE(Contains(run.err, "Retry:3.")) << run.err;
    // Status 0 stands for no HTTP reply at all.
    EXPECT_TRUE(Contains(run.err, "qoget: status 0, ERR_CONNECT (5), 0 bytes\n")) << run.err;
}

// The kernel completes the connection from the backlog; nobody answers, so
// only the idle limit ends the attempt.
TEST(QoGetFailure, ASilentServerEndsAtTheGivenIdleLimit)
{
    BoundSocket silent(4);
    ASSERT_NE(0, silent.Port());
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/a";
    const ProgramRun run = RunQoGet({ url, "--timeout-ms", "300" });
    EXPECT_EQ(1, run.status) << run.err;
    // The connect succeeded, so the result must be the timeout and not ERR_CONNECT as with a
    // refused port.
    EXPECT_TRUE(Contains(run.err, "qoget: status 0, ERR_TIMEOUT (8), 0 bytes\n")) << run.err;
}

TEST(QoGetArguments, BadCommandLinesExit2BeforeAnyRequest)
{
    // A real server with an existing file stands behind most URLs below, so a request sent by
    // mistake would succeed and leave a line in the access log.
    NginxServer server;
    ASSERT_TRUE(server.Ok()) << server.Failure();
    ASSERT_TRUE(WriteFileText(server.Root() + "a", "a"));
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    TempDir dir;
    // Each problem is a fragment of the message. The numbers sit just outside or well past a
    // limit, such as port 65536 against 65535 and retry 300 against 255, and the lower-case
    // content-length checks that header names are matched without regard to case.
    const struct {
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        { {}, "no URL given" },
        { { "http://" + host + "/a", "http://" + host + "/a" }, "expected one URL" },
        { { "https://" + host + "/a" }, "https is not supported" },
        { { "ftp://" + host + "/a" }, "expected a URL http://HOST[:PORT]/PATH" },
        { { "http://127.0.0.1:0/a" }, "the port must be a number from 1 to 65535" },
        { { "http://127.0.0.1:65536/a" }, "the port must be a number from 1 to 65535" },
        { { "http://127.0.0.1:/a" }, "the port must be a number from 1 to 65535" },
        { { "http://127.0.0.1:8x/a" }, "the port must be a number from 1 to 65535" },
        { { "http://" + host }, "the URL has no path" },
        { { "http:///a" }, "the URL has no host" },
        { { "http://user@" + host + "/a" }, "is not a host name or IPv4 address" },
        { { "http://" + host + "/a b" }, "the path holds a blank" },
        { { "http://" + host + "/a", "--frobnicate" }, "unknown option --frobnicate" },
        { { "http://" + host + "/a", "--retry", "300" }, "--retry takes a number from 0 to 255" },
        { { "http://" + host + "/a", "--retry", "-1" }, "--retry takes a number from 0 to 255" },
        { { "http://" + host + "/a", "--timeout-ms", "0" }, "--timeout-ms takes a number" },
        { { "http://" + host + "/a", "--timeout-ms" }, "--timeout-ms needs a value" },
        { { "http://" + host + "/a", "--resume" }, "--resume needs -o FILE" },
        { { "http://" + host + "/a", "-o", dir / "x", "-o", dir / "y" }, "-o given twice" },
        { { "http://" + host + "/a", "-H", "Range" }, "-H expects 'Name: value'" },
        { { "http://" + host + "/a", "-H", "Bad Name: 1" }, "is not a header name" },
        { { "http://" + host + "/a", "-H", "X: a\r\nY: b" }, "the value holds a control character" },
        { { "http://" + host + "/a", "-H", "Host: elsewhere" }, "the runtime writes this header itself" },
        { { "http://" + host + "/a", "-H", "content-length: 3" }, "the runtime writes this header itself" },
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunQoGet(c.args);
        // The last argument labels a failure; the empty command line needs its own label because
        // back() on an empty vector is undefined.
        const std::string shown = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(2, run.status) << shown << "\n" << run.err;
        // Position 0 means the message comes first, ahead of the usage text.
        EXPECT_EQ(0u, run.err.find("qoget: ")) << shown << "\n" << run.err;
        EXPECT_TRUE(Contains(run.err, c.problem)) << shown << "\n" << run.err;
        EXPECT_TRUE(Contains(run.err, "usage: qoget URL")) << shown;
    }
    EXPECT_EQ("", server.AccessLog());
    // One case names this file in a doubled -o, so its absence shows that arguments are checked in
    // full before an output file is opened.
    EXPECT_NE(0, access((dir / "x").c_str(), F_OK)) << "a refused command line replaced a file";
}

TEST(QoGetArguments, HelpGoesToStandardOutput)
{
    // Help that was asked for is a result, so it goes to standard output with status 0, while the
    // usage text after a bad command line goes to standard error with status 2.
    const ProgramRun run = RunQoGet({ "--help" });
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(0u, run.out.find("usage: qoget URL [-o FILE] [--resume]")) << run.out;
}

} // namespace
