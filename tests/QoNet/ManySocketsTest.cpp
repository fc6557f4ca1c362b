// Many sockets at once, in a program of its own: the soft open-file limit is
// raised past FD_SETSIZE here (a stock machine starts at 1024), and the
// program's descriptors are used up on purpose.

#include "LogCapture.h"
#include "NetFixture.h"

#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_THREAD__)
// A ThreadSanitizer build opens half as many sockets. Either count has to stay below FD_SETSIZE,
// because Connect refuses a full table as well as a descriptor number that is too high.
const int kSockets = 500;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
const int kSockets = 500;
#else
const int kSockets = 1000;
#endif
#else
const int kSockets = 1000;
#endif

// Raises only the soft limit, and no further than the hard one. With wanted 2048 and a hard limit
// of 1500 the soft limit becomes 1500 and the result is still false, by the last comparison.
bool RaiseOpenFileLimit(rlim_t wanted)
{
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= wanted)
        return true;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    return setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= wanted;
}

} // namespace

class ManySocketsTest : public NetTest {
protected:
    void SetUp() override
    {
        // Twice FD_SETSIZE leaves room for a descriptor numbered FD_SETSIZE itself, which a limit
        // of exactly FD_SETSIZE would not allow.
        ASSERT_TRUE(RaiseOpenFileLimit(2 * FD_SETSIZE));
        NetTest::SetUp();
    }
};

TEST_F(ManySocketsTest, EverySocketIsServed)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    const unsigned port = static_cast<unsigned>(peer.Port());
    for (int id = 0; id < kSockets; ++id)
        ASSERT_TRUE(m_net->Connect(id, "127.0.0.1", port, &TestUnitSize)) << id;
    ASSERT_TRUE(PumpEvents(static_cast<size_t>(kSockets)));
    for (const std::string& event : m_listener.events)
        ASSERT_EQ("connected", event.substr(0, 9)) << event;
    // The prefix check above also accepts a failed connect, so the " true" endings are counted
    // separately.
    ASSERT_EQ(static_cast<size_t>(kSockets),
        static_cast<size_t>(std::count_if(m_listener.events.begin(), m_listener.events.end(),
            [](const std::string& event) { return event.compare(event.size() - 5, 5, " true") == 0; })));
    for (int id = 0; id < kSockets; ++id)
        ASSERT_TRUE(m_net->SendMsg(id, Bytes(GamePeer::Frame("socket " + std::to_string(id))))) << id;
    ASSERT_TRUE(PumpEvents(2 * static_cast<size_t>(kSockets)));
    std::map<std::string, int> reads;
    // The first kSockets events are the connects; echoes follow in no fixed order across sockets,
    // so they are tallied by line instead of compared by position.
    for (size_t i = kSockets; i < m_listener.events.size(); ++i)
        ++reads[m_listener.events[i]];
    // A missing line reads as 0 from the map and a repeated one as 2, so both a lost and a doubled
    // echo fail.
    for (int id = 0; id < kSockets; ++id)
        EXPECT_EQ(1, reads[ReadLine(id, GamePeer::Frame("socket " + std::to_string(id)))]) << id;
}

TEST_F(ManySocketsTest, ADescriptorPastTheSetSizeIsRefused)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    // Every descriptor below FD_SETSIZE taken: the socket gets FD_SETSIZE.
    std::vector<int> fillers;
    for (;;) {
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        fillers.push_back(fd);
        // open returns the lowest free number, so reaching FD_SETSIZE - 1 means that no lower one
        // is left.
        if (fd >= FD_SETSIZE - 1)
            break;
    }
    LogCapture log;
    EXPECT_FALSE(m_net->Connect(1, "127.0.0.1", static_cast<unsigned>(peer.Port()), &TestUnitSize));
    EXPECT_TRUE(log.Contains("*IF_NOT(nSock < FD_SETSIZE)* in QoNet/src/QoNetwork, "));
    EXPECT_EQ(0u, m_net->GetSocketCount());
    EXPECT_EQ(nullptr, m_net->GetSocketById(1));
    // The refused socket was closed: its number is free again.
    const int next = open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(FD_SETSIZE, next);
    if (next >= 0)
        close(next);
    for (int fd : fillers)
        close(fd);
    // With the low numbers free again the same id connects, so the refusal left nothing behind
    // that blocks it.
    EXPECT_TRUE(ConnectToPeer(peer, 1));
}
