// Alone in its program, with no script host: SIGPIPE is at its default until
// the network's Init, so a signal raised by a write to a reset connection
// would end the program.

#include "NetFixture.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void (*PipeDisposition())(int)
{
    struct sigaction current = {};
    sigaction(SIGPIPE, nullptr, &current);
    return current.sa_handler;
}

} // namespace

TEST(NetworkSigpipe, InitInstallsAHandlerOverTheDefaultAndOverIgnore)
{
    ASSERT_EQ(SIG_DFL, PipeDisposition());
    ASSERT_TRUE(IQoNetwork::CreateInstance());
    RecordingListener listener;
    ASSERT_TRUE(IQoNetwork::GetInstance()->Init(&listener, nullptr));
    const auto handler = PipeDisposition();
    EXPECT_NE(SIG_DFL, handler);
    EXPECT_NE(SIG_IGN, handler);
    // Code that writes without MSG_NOSIGNAL gets EPIPE, not the end of the
    // program.
    int pair[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
    close(pair[1]);
    errno = 0;
    EXPECT_EQ(-1, write(pair[0], "x", 1));
    EXPECT_EQ(EPIPE, errno);
    close(pair[0]);
    IQoNetwork::ReleaseInstance();

    // The script libraries set "ignore" before each boot's network starts.
    signal(SIGPIPE, SIG_IGN);
    ASSERT_TRUE(IQoNetwork::CreateInstance());
    ASSERT_TRUE(IQoNetwork::GetInstance()->Init(&listener, nullptr));
    EXPECT_EQ(handler, PipeDisposition());
    IQoNetwork::ReleaseInstance();
    // Back to the default for the next test, as a fresh program has it.
    signal(SIGPIPE, SIG_DFL);
}

TEST_F(NetTest, WritingToAResetConnectionInALoopRaisesNoSignal)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    ASSERT_TRUE(ConnectToPeer(peer, 1));
    ASSERT_EQ("ok", peer.Command("echo off"));
    ASSERT_EQ("ok", peer.Command("reset 1"));
    // Every write until the network gives the socket up; the first may still
    // succeed, those after the reset fail with an error, never a signal.
    const std::vector<char> chunk(16384, 'x');
    int writes = 0;
    ASSERT_TRUE(PumpUntil([&] {
        ++writes;
        return !m_net->SendMsg(1, chunk);
    }));
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(m_net->SendMsg(1, chunk));
    ASSERT_TRUE(Settle());
    EXPECT_EQ("closed 1", m_listener.events.back());
    EXPECT_EQ(1, std::count(m_listener.events.begin(), m_listener.events.end(), "closed 1"));
    EXPECT_GE(writes, 1);
}
