// qochan run as a child process, its standard input and output driven line by
// line, against the demo's game server and our game-server peer: what a
// server developer sees of the channel. And the demo's scripts, under qoboot,
// greeted by the demo's server.

#include "GamePeer.h"
#include "LoopbackSocket.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// A program with its standard input and output on pipes and its standard
// error in a file; ended by its pid when the object goes.
class Child {
public:
    explicit Child(const std::vector<std::string>& words)
    {
        // A child that has ended must not end the test with its first write.
        signal(SIGPIPE, SIG_IGN);
        int in[2] = { -1, -1 };
        int out[2] = { -1, -1 };
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<char*> argv;
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO, m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~Child()
    {
        CloseInput();
        if (m_out >= 0)
            close(m_out);
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_pid > 0; }

    // Writes `line` and a line end to the child's standard input.
    bool Say(const std::string& line)
    {
        const std::string text = line + "\n";
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t put = write(m_in, text.data() + done, text.size() - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += static_cast<size_t>(put);
        }
        return true;
    }

    void CloseInput()
    {
        if (m_in >= 0)
            close(m_in);
        m_in = -1;
    }

    // The next line of standard output without its end; "<eof>" when the
    // output ends first. Waits as long as the child keeps it open: ctest's
    // time limit ends a child that hangs.
    std::string Line()
    {
        for (;;) {
            const size_t end = m_pending.find('\n');
            if (end != std::string::npos) {
                const std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                return line;
            }
            char buffer[4096];
            const ssize_t got = read(m_out, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return "<eof>";
            m_pending.append(buffer, static_cast<size_t>(got));
        }
    }

    // Everything still to come on standard output, up to its end.
    std::string Rest()
    {
        std::string rest;
        for (std::string line = Line(); line != "<eof>"; line = Line())
            rest += line + "\n";
        return rest;
    }

    // The exit status; -1 when the child did not exit normally.
    int Wait()
    {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0) {
            if (errno != EINTR)
                return -1;
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Err() const { return ReadFileText(m_errPath); }

private:
    TempDir m_dir;
    const std::string m_errPath = m_dir / "stderr";
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_pending;
};

// qochan's command line; a cross build runs it through the build's emulator,
// as ctest runs the tests.
std::vector<std::string> QoChanWords(const std::string& address)
{
    std::vector<std::string> words;
    const std::string launcher = QOCHAN_LAUNCHER;
    for (size_t begin = 0; begin < launcher.size();) {
        const size_t end = std::min(launcher.find('\x1f', begin), launcher.size());
        words.push_back(launcher.substr(begin, end - begin));
        begin = end + 1;
    }
    words.push_back(QOCHAN_PATH);
    words.push_back(address);
    return words;
}

std::string Address(int port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// The hex of `bytes`, as qochan's read lines show it.
std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

// The demo's game server on a port it picks, named on its first line.
class DemoServer {
public:
    DemoServer()
        : m_child({ "/usr/bin/python3", "-I", QO_DEMO_SERVER_SCRIPT })
    {
        static const std::string kListening = "game server: listening on ";
        m_first = m_child.Line();
        if (m_first.compare(0, kListening.size(), kListening) == 0)
            m_address = m_first.substr(kListening.size());
    }
    bool Ok() const { return !m_address.empty(); }
    const std::string& First() const { return m_first; }
    const std::string& AddressText() const { return m_address; }
    // The server's next log line.
    std::string Log() { return m_child.Line(); }

private:
    Child m_child;
    std::string m_first;
    std::string m_address;
};

TEST(QoChanDemoServer, AHelloIsAnsweredWithAGreetingAndItsNonce)
{
    DemoServer server;
    ASSERT_TRUE(server.Ok()) << server.First();
    Child chan(QoChanWords(server.AddressText()));
    ASSERT_TRUE(chan.Started());
    ASSERT_EQ(chan.Line(), "connect ok") << chan.Err();

    ASSERT_TRUE(chan.Say("send {\"type\":\"hello\",\"client\":\"qochan-test\"}"));
    const std::string greeting = chan.Line();
    const std::string prefix
        = "{\"type\":\"greeting\",\"text\":\"welcome to the Qo demo server\",\"nonce\":\"";
    const std::string suffix = "\",\"client\":\"qochan-test\"}";
    ASSERT_EQ(greeting.compare(0, 5, "read "), 0) << greeting;
    const size_t quote = greeting.find(" \"");
    ASSERT_NE(quote, std::string::npos) << greeting;
    // The text half is the payload itself: it is all printable.
    const std::string text = greeting.substr(quote + 2, greeting.size() - quote - 3);
    EXPECT_EQ(greeting.substr(5, quote - 5), Hex(text));
    ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
    ASSERT_EQ(text.size(), prefix.size() + 32 + suffix.size()) << text;
    const std::string nonce = text.substr(prefix.size(), 32);
    EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos) << nonce;
    EXPECT_EQ(text.substr(prefix.size() + 32), suffix);

    // A second hello gets a nonce of its own.
    ASSERT_TRUE(chan.Say("send {\"type\":\"hello\",\"client\":\"qochan-test\"}"));
    const std::string second = chan.Line();
    EXPECT_EQ(second.find(nonce), std::string::npos) << second;

    // sendhex frames the bytes as given: this payload is no JSON.
    ASSERT_TRUE(chan.Say("sendhex 00 ff 7b"));
    const std::string error = "{\"type\":\"error\",\"reason\":\"the payload is not a JSON object\"}";
    EXPECT_EQ(chan.Line(), "read " + Hex(error) + " \"" + error + "\"");

    ASSERT_TRUE(chan.Say("close"));
    EXPECT_EQ(chan.Rest(), "");
    EXPECT_EQ(chan.Wait(), 0) << chan.Err();
    EXPECT_EQ(chan.Err(), "");
}

TEST(QoChanDemoServer, TheEndOfStandardInputDisconnects)
{
    DemoServer server;
    ASSERT_TRUE(server.Ok()) << server.First();
    Child chan(QoChanWords(server.AddressText()));
    ASSERT_EQ(chan.Line(), "connect ok") << chan.Err();
    EXPECT_NE(server.Log().find(" connected"), std::string::npos);
    chan.CloseInput();
    EXPECT_EQ(chan.Rest(), "");
    EXPECT_EQ(chan.Wait(), 0) << chan.Err();
    EXPECT_NE(server.Log().find(" closed the connection"), std::string::npos);
}

// The demo's scripts under qoboot, the launcher without a Java VM, talking to
// the demo's server the way the main command runs them: the greeting shown
// carries the nonce the server made for this hello.
TEST(QoChanDemoServer, TheDemoScriptsShowTheServersGreeting)
{
    DemoServer server;
    ASSERT_TRUE(server.Ok()) << server.First();
    TempDir doc;
    ASSERT_EQ(setenv("QO_DEMO_SERVER", server.AddressText().c_str(), 1), 0);
    // Three seconds of frames on the real clock; the exchange takes a few
    // network passes.
    const ProgramRun run = RunTool(
        QOBOOT_PATH, { "--res", QO_DEMO_RES, "--doc", doc.Path(), "--frames", "180", "--clock", "real" });
    unsetenv("QO_DEMO_SERVER");
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    EXPECT_NE(server.Log().find(" connected"), std::string::npos);
    EXPECT_NE(server.Log().find(" sent {\"client\":\"qo-demo\",\"type\":\"hello\"}"), std::string::npos);
    const std::string answered = server.Log();
    const std::string nonceKey = "\"nonce\":\"";
    const size_t nonceAt = answered.find(nonceKey);
    ASSERT_NE(nonceAt, std::string::npos) << answered;
    const std::string nonce = answered.substr(nonceAt + nonceKey.size(), 32);

    const std::vector<std::string> lines = {
        "HostAdapter: server " + server.AddressText() + " connect started: true\n",
        "HostAdapter: OnNetworkConnect(true)\nHostAdapter: server hello sent: true\n",
        "HostAdapter: server greeting \"welcome to the Qo demo server\" nonce " + nonce + "\n",
        "boot: ok\n",
    };
    size_t from = 0;
    for (const std::string& line : lines) {
        const size_t at = run.out.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << "in:\n" << run.out;
        from = at + line.size();
    }
    EXPECT_EQ(run.err.find("ASSERT"), std::string::npos) << run.err;
}

TEST(QoChanDemoServer, WithoutTheServersAddressTheScriptsConnectNowhere)
{
    TempDir doc;
    unsetenv("QO_DEMO_SERVER");
    const ProgramRun run
        = RunTool(QOBOOT_PATH, { "--res", QO_DEMO_RES, "--doc", doc.Path(), "--frames", "10" });
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("HostAdapter: OnSysStartup()\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("HostAdapter: server"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("OnNetwork"), std::string::npos) << run.out;
}

// qochan connected to the game peer: the peer's connection 1, echoing.
class QoChanPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_peer.Ok()) << m_peer.Failure();
        ASSERT_TRUE(m_chan.Started());
        ASSERT_EQ(m_chan.Line(), "connect ok") << m_chan.Err();
        ASSERT_EQ(m_peer.Command("wait 1"), "ok 1");
    }

    // The peer's command `line` on connection 1, acknowledged.
    void Peer(const std::string& line) { ASSERT_EQ(m_peer.Command(line), "ok") << line; }

    // qochan's line for a verified frame carrying `payload`.
    static std::string Read(const std::string& payload, const std::string& text)
    {
        return "read " + Hex(payload) + " \"" + text + "\"";
    }

    GamePeer m_peer;
    Child m_chan { QoChanWords(Address(m_peer.Port())) };
};

TEST_F(QoChanPeer, SendsAreFramedAndEveryFrameIsRead)
{
    ASSERT_TRUE(m_chan.Say("send abc"));
    EXPECT_EQ(m_chan.Line(), Read("abc", "abc"));
    // The exact frame the game writes, and the echo read back through it.
    EXPECT_EQ(m_peer.Command("received 1"), "ok ffffffff0000000761626300187163");

    // Zero bytes and bytes above 0x7F travel as they are; the text half
    // shows them as dots.
    const std::string binary("\0\x80\xff\n", 4);
    ASSERT_TRUE(m_chan.Say("sendhex 00 80 FF 0a"));
    EXPECT_EQ(m_chan.Line(), Read(binary, "...."));
    // An empty send is a frame too, but one without payload is dropped.
    ASSERT_TRUE(m_chan.Say("send"));
    EXPECT_EQ(m_chan.Line(), "dropped !data.empty()");

    Peer("echo off");
    Peer("split 1 " + GamePeer::Hex("split"));
    EXPECT_EQ(m_chan.Line(), Read("split", "split"));
    Peer("frames 1 " + GamePeer::Hex("one") + " " + GamePeer::Hex("two") + " " + GamePeer::Hex("three"));
    EXPECT_EQ(m_chan.Line(), Read("one", "one"));
    EXPECT_EQ(m_chan.Line(), Read("two", "two"));
    EXPECT_EQ(m_chan.Line(), Read("three", "three"));
    // A zero-terminated text is consumed without a line: the next line is the
    // frame after it.
    Peer("text 1 hello there");
    Peer("frame 1 " + GamePeer::Hex("after"));
    EXPECT_EQ(m_chan.Line(), Read("after", "after"));

    ASSERT_TRUE(m_chan.Say("close"));
    EXPECT_EQ(m_chan.Rest(), "");
    EXPECT_EQ(m_chan.Wait(), 0) << m_chan.Err();
    EXPECT_EQ(m_chan.Err(), "");
    EXPECT_EQ(m_peer.Command("wait-closed 1"), "ok");
}

TEST_F(QoChanPeer, DamagedFramesAreReportedAsDroppedAndTheConnectionStays)
{
    Peer("echo off");
    Peer("badhash 1 " + GamePeer::Hex("hashed"));
    EXPECT_EQ(m_chan.Line(), "dropped hash == BPHash(data)");
    EXPECT_EQ(m_chan.Line(), Read("hashed", "hashed"));
    // Size fields 0 to 4 leave no payload.
    for (int size = 0; size <= 4; ++size) {
        SCOPED_TRACE(size);
        Peer("size 1 " + std::to_string(size));
        EXPECT_EQ(m_chan.Line(), "dropped !data.empty()");
    }
    Peer("frame 1 " + GamePeer::Hex("still open"));
    EXPECT_EQ(m_chan.Line(), Read("still open", "still open"));
}

// A size field that wraps is an illegal stream: the network resets the
// connection and qochan reports the close.
TEST_F(QoChanPeer, AnIllegalSizeClosesTheConnection)
{
    Peer("size 1 0xFFFFFFF8");
    EXPECT_EQ(m_chan.Rest(), "closed\n");
    EXPECT_EQ(m_chan.Wait(), 0) << m_chan.Err();
}

TEST_F(QoChanPeer, TheServersCloseEndsTheRunAfterTheFramesBeforeIt)
{
    Peer("echo off");
    Peer("frame 1 " + GamePeer::Hex("last words") + " 3");
    Peer("close 1");
    EXPECT_EQ(m_chan.Rest(),
        Read("last words", "last words") + "\n" + Read("last words", "last words") + "\n"
            + Read("last words", "last words") + "\nclosed\n");
    EXPECT_EQ(m_chan.Wait(), 0) << m_chan.Err();
}

TEST_F(QoChanPeer, AResetIsAClose)
{
    Peer("reset 1");
    EXPECT_EQ(m_chan.Rest(), "closed\n");
    EXPECT_EQ(m_chan.Wait(), 0) << m_chan.Err();
}

TEST_F(QoChanPeer, ABadCommandIsReportedAndTheRunGoesOn)
{
    ASSERT_TRUE(m_chan.Say("sendhex 0g"));
    ASSERT_TRUE(m_chan.Say("shout abc"));
    ASSERT_TRUE(m_chan.Say("send ok"));
    EXPECT_EQ(m_chan.Line(), Read("ok", "ok"));
    m_chan.CloseInput();
    EXPECT_EQ(m_chan.Rest(), "");
    EXPECT_EQ(m_chan.Wait(), 0);
    EXPECT_EQ(m_chan.Err(),
        "qochan: sendhex takes pairs of hex digits, got '0g'\n"
        "qochan: unknown command 'shout abc' (send TEXT, sendhex HEX or close)\n");
}

TEST(QoChan, ARefusedConnectionFails)
{
    // Bound and not listening: a connect to it is refused at once.
    BoundSocket closed(-1);
    ASSERT_GT(closed.Port(), 0);
    Child chan(QoChanWords(Address(closed.Port())));
    EXPECT_EQ(chan.Rest(), "connect failed\n");
    EXPECT_EQ(chan.Wait(), 1) << chan.Err();
    EXPECT_EQ(chan.Err(), "");
}

TEST(QoChan, BadCommandLinesAreUsageErrors)
{
    const struct {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        { {}, "qochan: no address given\n" },
        { { "127.0.0.1" }, "qochan: expected HOST:PORT, got '127.0.0.1'\n" },
        { { ":80" }, "qochan: the address has no host\n" },
        { { "a b:80" }, "qochan: 'a b' is not a host name or IPv4 address\n" },
        { { "127.0.0.1:0" }, "qochan: the port must be a number from 1 to 65535\n" },
        { { "127.0.0.1:65536" }, "qochan: the port must be a number from 1 to 65535\n" },
        { { "127.0.0.1:8x" }, "qochan: the port must be a number from 1 to 65535\n" },
        { { "127.0.0.1:" }, "qochan: the port must be a number from 1 to 65535\n" },
        { { "127.0.0.1:1", "127.0.0.1:2" }, "qochan: expected one address\n" },
        { { "--port", "1" }, "qochan: unknown option --port\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ProgramRun run = RunTool(QOCHAN_PATH, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.compare(0, std::strlen(c.line), c.line), 0) << run.err;
        EXPECT_NE(run.err.find("usage: qochan HOST:PORT"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(QoChan, HelpIsTheUsageText)
{
    const ProgramRun run = RunTool(QOCHAN_PATH, { "--help" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.compare(0, 23, "usage: qochan HOST:PORT"), 0) << run.out;
}

} // namespace
