// The network against our game-server peer on loopback: connect results, the
// checks of Connect and SendMsg, cutting the stream into packets, the event
// queue's order and discards, and the thread's suspension.

#include "GamePeer.h"
#include "LogCapture.h"
#include "LoopbackSocket.h"
#include "NetFixture.h"
#include "QoLog.h"
#include "QoSocket.h"

#include <condition_variable>
#include <mutex>
#include <sys/socket.h>

namespace {

// Gives a run of one repeated byte, so that swapped or mixed messages show up in a comparison.
std::string Payload(size_t size, char fill)
{
    return std::string(size, fill);
}

} // namespace

TEST_F(NetTest, ChecksOfConnectAndSendMsg)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    LogCapture log;
    const unsigned port = static_cast<unsigned>(peer.Port());
    EXPECT_FALSE(m_net->Connect(-1, "127.0.0.1", port, &TestUnitSize));
    EXPECT_TRUE(log.Contains("*IF_NOT(nSockId >= 0)* in QoNet/src/QoNetwork, "));
    // This check is logged by the socket and not by the network, so the refusal comes from a
    // deeper level; the count below shows that no table entry remains from it.
    EXPECT_FALSE(m_net->Connect(1, "127.0.0.1", port, nullptr));
    EXPECT_TRUE(log.Contains("*IF_NOT(lpGetPacketSizeFunc)* in QoNet/src/QoSocket, "));
    EXPECT_EQ(0u, m_net->GetSocketCount());

    ASSERT_TRUE(ConnectToPeer(peer, 1));
    log.Clear();
    EXPECT_FALSE(m_net->Connect(1, "127.0.0.1", port, &TestUnitSize));
    EXPECT_TRUE(log.Contains("*IF_NOT(NULL == this->GetSocketById( nSockId ))* in QoNet/src/QoNetwork, "));
    // Socket 1 is connected here, so it is the empty buffer alone that gets this call refused.
    EXPECT_FALSE(m_net->SendMsg(1, {}));
    EXPECT_TRUE(log.Contains("*IF_NOT(!rBuffer.empty())* in QoNet/src/QoNetwork, "));
    // Id 2 is not in the table: sending, asking for readiness and disconnecting each answer false
    // for an unknown id.
    EXPECT_FALSE(m_net->SendMsg(2, Bytes("x")));
    EXPECT_FALSE(m_net->IsReady(2));
    EXPECT_FALSE(m_net->Disconnect(2));

    // The table's own limit, below the descriptors' (three sockets at most).
    m_net->SetSocketLimit(4);
    // The check is count + 1 < limit. With a limit of 4 and socket 1 present, ids 2 and 3 pass as
    // 2 < 4 and 3 < 4, and id 4 fails as 4 < 4. The logged condition names FD_SETSIZE even when a
    // lower limit is set.
    ASSERT_TRUE(m_net->Connect(2, "127.0.0.1", port, &TestUnitSize));
    ASSERT_TRUE(m_net->Connect(3, "127.0.0.1", port, &TestUnitSize));
    log.Clear();
    EXPECT_FALSE(m_net->Connect(4, "127.0.0.1", port, &TestUnitSize));
    EXPECT_TRUE(log.Contains("*IF_NOT(this->GetSocketCount() + 1 < FD_SETSIZE)* in QoNet/src/QoNetwork, "));
    // Disconnect takes the entry out before it returns, so the count is back at 2 and id 4 fits
    // without waiting for the network thread.
    EXPECT_TRUE(m_net->Disconnect(3));
    EXPECT_TRUE(m_net->Connect(4, "127.0.0.1", port, &TestUnitSize));
}

// Uses no fixture, because NetTest::SetUp would already have created and initialised the network
// whose uninitialised state is looked at here.
TEST(NetworkInit, ConnectNeedsInitAndInitNeedsAListener)
{
    ASSERT_TRUE(IQoNetwork::CreateInstance());
    LogCapture log;
    // A second create is refused and leaves the first instance in place, which the calls below go
    // on using.
    EXPECT_FALSE(IQoNetwork::CreateInstance());
    EXPECT_TRUE(log.Contains("*ASSERT(!CQoNetwork::s_singleton) in "));
    IQoNetwork* net = IQoNetwork::GetInstance();
    EXPECT_FALSE(net->Connect(1, "127.0.0.1", 9, &TestUnitSize));
    EXPECT_TRUE(log.Contains("*IF_NOT(m_bInit)* in QoNet/src/QoNetwork, "));
    EXPECT_FALSE(net->Init(nullptr, nullptr));
    EXPECT_TRUE(log.Contains("*IF_NOT(pListener)* in QoNet/src/QoNetwork, "));
    log.Clear();
    // The refused Init stored no listener, so Process logs its own check and returns.
    net->Process();
    EXPECT_TRUE(log.Contains("*IF_NOT(m_pListener)* in QoNet/src/QoNetwork, "));
    IQoNetwork::ReleaseInstance();
    EXPECT_EQ(nullptr, IQoNetwork::GetInstance());
}

TEST_F(NetTest, AHostNameNeedsTheUtilitySingleton)
{
    LogCapture log;
    // The address is a name and not dotted numbers, so Connect has to resolve it, and this fixture
    // creates no singleton for that. The failed attempt must not leave an entry in the table.
    EXPECT_FALSE(m_net->Connect(1, "peer.qo.test", 9, &TestUnitSize));
    EXPECT_TRUE(log.Contains("*ASSERT(s_singleton) in "));
    EXPECT_EQ(0u, m_net->GetSocketCount());
}

TEST_F(NetTest, ARefusedConnectIsReportedOnceAndHoldsItsIdUntilDisconnect)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    // This socket holds a port on which connects are refused, so the failure comes from a real
    // port that nobody else can take during the test.
    BoundSocket refusing(-1);
    ASSERT_NE(0, refusing.Port());
    const unsigned port = static_cast<unsigned>(refusing.Port());
    // A live socket with traffic keeps the thread making passes.
    ASSERT_TRUE(ConnectToPeer(peer, 1));
    ASSERT_TRUE(m_net->Connect(5, "127.0.0.1", port, &TestUnitSize));
    // Socket 1 was connected and its event delivered before id 5 was tried, so the refusal has to
    // be the second event, at index 1.
    ASSERT_TRUE(PumpEvents(2));
    EXPECT_EQ("connected 5 false", m_listener.events[1]);
    // The refused socket stays writable; a second look at SO_ERROR would
    // read 0 and report a success.
    const std::string ping = GamePeer::Frame("ping");
    // Each round gets one echo, waits for a further pass to begin and then calls Process once
    // more, so that an event wrongly queued for socket 5 is recorded too.
    for (int step = 0; step < 30; ++step) {
        const size_t before = m_listener.events.size();
        ASSERT_TRUE(m_net->SendMsg(1, Bytes(ping)));
        ASSERT_TRUE(PumpEvents(before + 1));
        ASSERT_TRUE(WaitPasses(1));
        m_net->Process();
    }
    // A late "connected 5 true" or "closed 5" matches none of the three allowed forms and fails
    // here.
    for (const std::string& event : m_listener.events)
        EXPECT_TRUE(event == "connected 5 false" || event.compare(0, 7, "read 1 ") == 0
            || event == "connected 1 true")
            << event;
    // The failed socket is not ready but still occupies its id. The caller has to Disconnect it
    // before the id can be used again, as the next calls show.
    EXPECT_FALSE(m_net->IsReady(5));
    LogCapture log;
    EXPECT_FALSE(m_net->Connect(5, "127.0.0.1", port, &TestUnitSize));
    EXPECT_TRUE(log.Contains("*IF_NOT(NULL == this->GetSocketById( nSockId ))* in QoNet/src/QoNetwork, "));
    EXPECT_TRUE(m_net->Disconnect(5));
    const size_t before = m_listener.events.size();
    // The new attempt on the same id gets a result event of its own; the earlier failure does not
    // silence it.
    EXPECT_TRUE(m_net->Connect(5, "127.0.0.1", port, &TestUnitSize));
    ASSERT_TRUE(PumpEvents(before + 1));
    EXPECT_EQ("connected 5 false", m_listener.events[before]);
}

TEST_F(NetTest, ATableOfFailedConnectsLetsTheThreadSuspend)
{
    BoundSocket refusing(-1);
    ASSERT_TRUE(m_net->Connect(1, "127.0.0.1", static_cast<unsigned>(refusing.Port()), &TestUnitSize));
    ASSERT_TRUE(PumpEvents(1));
    // The table still holds the failed socket, as the count of 1 below shows, so the thread
    // suspends when no socket needs serving and not only when the table is empty.
    EXPECT_TRUE(PumpUntil([&] { return m_net->GetThread()->IsSuspend(); }));
    EXPECT_EQ(1u, m_net->GetSocketCount());
}

TEST_F(NetTest, FramesEchoedByThePeerAndTheWireBytes)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    ASSERT_TRUE(ConnectToPeer(peer, 1));
    EXPECT_TRUE(m_net->IsReady(1));
    // The explicit length 5 keeps the zero byte and what follows it. The frame is 17 bytes: 4
    // head, 4 size, 5 payload and 4 hash, with 9 in the size field, which TestUnitSize turns into
    // 9 + 8 = 17.
    const std::string frame = GamePeer::Frame(std::string("a\0\xff\x80z", 5));
    ASSERT_TRUE(m_net->SendMsg(1, Bytes(frame)));
    ASSERT_TRUE(PumpEvents(2));
    EXPECT_EQ(ReadLine(1, frame), m_listener.events[1]);
    // The echo alone could hide an error made in both directions, so the bytes the peer received
    // are compared as well.
    EXPECT_EQ("ok " + GamePeer::Hex(frame), peer.Command("received 1"));
}

TEST_F(NetTest, MessagesPastTheSocketBufferGoOutWholeAndInOrder)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    ASSERT_TRUE(ConnectToPeer(peer, 1));
    ASSERT_EQ("ok", peer.Command("echo off"));
    // Far more than the 32 KiB send buffer takes at once: the rest waits in
    // the socket's own buffer, behind which the later messages queue.
    std::string all;
    // A different fill for each message makes a swap or an overlap visible. In all 3 * 307200 =
    // 921600 bytes are sent.
    for (char fill : { 'p', 'q', 'r' }) {
        const std::string message = Payload(300 * 1024, fill);
        ASSERT_TRUE(m_net->SendMsg(1, Bytes(message)));
        all += message;
    }
    ASSERT_EQ("ok", peer.Command("wait-received 1 " + std::to_string(all.size())));
    // Compared inside EXPECT_TRUE, so that a failure does not print two strings of more than 1.8
    // million hex digits each.
    EXPECT_TRUE(peer.Command("received 1") == "ok " + GamePeer::Hex(all));
}

TEST_F(NetTest, ThruputCountsDeliveredPacketsAndSentBuffers)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    ASSERT_TRUE(ConnectToPeer(peer, 1));
    ASSERT_EQ("ok", peer.Command("echo off"));
    m_net->EnableThruput(true);
    ASSERT_TRUE(m_net->SendMsg(1, Bytes("hello")));
    ASSERT_TRUE(m_net->SendMsg(1, Bytes("!")));
    // The arguments are payloads in hex: 61 is "a" and 6263 is "bc".
    ASSERT_EQ("ok", peer.Command("frames 1 61 6263"));
    ASSERT_TRUE(PumpEvents(3));
    unsigned received = 0;
    unsigned sent = 0;
    m_net->GetThruput(received, sent);
    // Received counts whole frames with their 12 bytes of framing, 13 + 14 = 27. Sent counts the
    // buffers as they were passed in, 5 + 1 = 6.
    EXPECT_EQ(GamePeer::Frame("a").size() + GamePeer::Frame("bc").size(), received);
    EXPECT_EQ(6u, sent);
    // Switching the count off also clears both totals, so a later enable does not carry on from
    // old numbers.
    m_net->EnableThruput(false);
    m_net->GetThruput(received, sent);
    EXPECT_EQ(0u, received);
    EXPECT_EQ(0u, sent);
    // Disabled, nothing is counted.
    ASSERT_TRUE(m_net->SendMsg(1, Bytes("more")));
    m_net->GetThruput(received, sent);
    EXPECT_EQ(0u, sent);
}

TEST_F(NetTest, ABurstComesOutOnePacketPerProcessInOrder)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    ASSERT_TRUE(ConnectToPeer(peer, 1));
    ASSERT_EQ("ok", peer.Command("burst 1 100"));
    // All 100 packets have to be queued first; otherwise a Process call could find the queue empty
    // and the exact count in the loop would fail.
    ASSERT_TRUE(WaitQueued(100));
    for (int i = 0; i < 100; ++i) {
        m_net->Process();
        // The connect event and i + 1 reads are recorded by now, so the first round, with i = 0,
        // expects 2.
        ASSERT_EQ(static_cast<size_t>(i) + 2, m_listener.events.size());
        EXPECT_EQ(ReadLine(1, GamePeer::Frame(std::to_string(i))), m_listener.events.back());
    }
    // The queue is empty after 1 + 100 events, and one more call must add nothing.
    m_net->Process();
    EXPECT_EQ(101u, m_listener.events.size());
}

TEST_F(NetTest, PacketsSplitOrSharingASegment)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    ASSERT_TRUE(ConnectToPeer(peer, 1));
    // The payload is "hello" in hex. However the frame is divided on the way, exactly one read
    // event with the whole frame has to come out.
    ASSERT_EQ("ok", peer.Command("split 1 68656c6c6f"));
    ASSERT_TRUE(PumpEvents(2));
    EXPECT_EQ(ReadLine(1, GamePeer::Frame("hello")), m_listener.events[1]);

    ASSERT_EQ("ok", peer.Command("frames 1 6f6e65 74776f"));
    // Waiting until both packets are queued shows that they were already cut apart before
    // delivery, and that Process still hands over one at a time.
    ASSERT_TRUE(WaitQueued(2));
    m_net->Process();
    ASSERT_EQ(3u, m_listener.events.size());
    EXPECT_EQ(ReadLine(1, GamePeer::Frame("one")), m_listener.events[2]);
    m_net->Process();
    ASSERT_EQ(4u, m_listener.events.size());
    EXPECT_EQ(ReadLine(1, GamePeer::Frame("two")), m_listener.events[3]);

    ASSERT_EQ("ok", peer.Command("text 1 zero terminated"));
    ASSERT_EQ("ok", peer.Command("size 1 4 2"));
    // Seven events: the connect, "hello", "one", "two", the text and two frames with a size field
    // of 4. Such a frame is 4 + 8 = 12 bytes, only head, size and hash, and is the shortest that
    // GamePeer::Frame is asked for here.
    ASSERT_TRUE(PumpEvents(7));
    // The text has 15 characters; the length 16 takes in its zero byte, which belongs to the unit.
    EXPECT_EQ(ReadLine(1, std::string("zero terminated\0", 16)), m_listener.events[4]);
    EXPECT_EQ(ReadLine(1, GamePeer::Frame("")), m_listener.events[5]);
    EXPECT_EQ(ReadLine(1, GamePeer::Frame("")), m_listener.events[6]);

    // A long unit read a byte at a time leaves the function's scan position
    // far along; cutting it starts the next unit's search from its start.
    ASSERT_EQ("ok", peer.Command("trickle 1 6162636465666768007800"));
    // The bytes are "abcdefgh" and "x", each with a zero. After eight bytes nScanned is 8. Kept
    // for the next unit, it would exceed the 1 or 2 bytes then buffered, and nSize - nScanned
    // would wrap around.
    ASSERT_TRUE(PumpEvents(9));
    EXPECT_EQ(ReadLine(1, std::string("abcdefgh\0", 9)), m_listener.events[7]);
    EXPECT_EQ(ReadLine(1, std::string("x\0", 2)), m_listener.events[8]);
}

TEST_F(NetTest, AnIllegalUnitResetsTheConnection)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    struct Case {
        const char* command;
        const char* why;
    };
    // TestUnitSize adds 8 to the size field. 0xFFFFFFF8 + 8 wraps to 0, which is less than the
    // size; 0x7FFFFFF8 + 8 is 2 GiB, over the unit limit; and the third byte of ffff00ff is not
    // FF, which is refused before eight bytes have come.
    const Case cases[] = {
        { "size %d 0xFFFFFFF8", "a size that wraps in 32 bits" },
        { "size %d 0x7FFFFFF8", "a size beyond the longest unit" },
        { "raw %d ffff00ff", "a broken frame head" },
    };
    std::vector<std::string> debug;
    // The lambda captures nothing, so that it converts to a plain function pointer; the vector
    // reaches it through the context argument.
    QoLogSetDebugCapture(
        [](const char* message, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(message);
        },
        &debug);
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Ids are given out in the order of the connects, so the same number names the connection
        // on the peer's side and can be put into its commands.
        ++id;
        const size_t before = m_listener.events.size();
        ASSERT_TRUE(ConnectToPeer(peer, id));
        char command[64];
        std::snprintf(command, sizeof(command), c.command, id);
        ASSERT_EQ("ok", peer.Command(command));
        ASSERT_TRUE(PumpEvents(before + 2));
        EXPECT_EQ("closed " + std::to_string(id), m_listener.events[before + 1]);
        EXPECT_EQ("ok", peer.Command("wait-closed " + std::to_string(id)));
        // A reset connection leaves the table by itself, unlike a refused connect, which keeps its
        // entry until Disconnect.
        EXPECT_EQ(0u, m_net->GetSocketCount());
    }
    QoLogSetDebugCapture(nullptr, nullptr);
    // One message for each of the three cases, so every close above came from an illegal unit and
    // not from some other failure.
    EXPECT_EQ(3, std::count(debug.begin(), debug.end(), "QoNet: Illegal packet! Connection reset."));
}

TEST_F(NetTest, DisconnectDiscardsTheIdsEventsAndCloseAllKeepsThem)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    ASSERT_TRUE(ConnectToPeer(peer, 1));
    ASSERT_TRUE(ConnectToPeer(peer, 2));
    ASSERT_EQ("ok", peer.Command("burst 1 3"));
    // Waiting after each burst fixes the queue order as three packets of socket 1, two of socket 2
    // and two more of socket 1.
    ASSERT_TRUE(WaitQueued(3));
    ASSERT_EQ("ok", peer.Command("burst 2 2"));
    ASSERT_TRUE(WaitQueued(5));
    ASSERT_EQ("ok", peer.Command("burst 1 2"));
    ASSERT_TRUE(WaitQueued(7));
    EXPECT_TRUE(m_net->Disconnect(1));
    // Five of the seven events belonged to id 1, on both sides of those for id 2, so the discard
    // has to search the whole queue and not just its front.
    EXPECT_EQ(2u, m_net->GetEventCount());
    m_net->CloseAll();
    EXPECT_EQ(0u, m_net->GetSocketCount());
    // Only two events are left, so the last three calls find nothing; the total is two connects
    // and two reads.
    for (int i = 0; i < 5; ++i)
        m_net->Process();
    ASSERT_EQ(4u, m_listener.events.size());
    EXPECT_EQ(ReadLine(2, GamePeer::Frame("0")), m_listener.events[2]);
    EXPECT_EQ(ReadLine(2, GamePeer::Frame("1")), m_listener.events[3]);
    EXPECT_EQ("ok", peer.Command("wait-closed 1"));
    EXPECT_EQ("ok", peer.Command("wait-closed 2"));
    // After Settle nothing more can arrive, so the unchanged count proves that neither Disconnect
    // nor CloseAll reports "closed" for sockets the caller shut down.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(4u, m_listener.events.size());
}

TEST_F(NetTest, APeerCloseReportsClosedOnce)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    ASSERT_TRUE(ConnectToPeer(peer, 7));
    // The peer numbers its connections in the order they come, so its connection 1 is our socket
    // 7.
    ASSERT_EQ("ok", peer.Command("close 1"));
    ASSERT_TRUE(PumpEvents(2));
    EXPECT_EQ("closed 7", m_listener.events[1]);
    EXPECT_FALSE(m_net->IsReady(7));
    EXPECT_EQ(0u, m_net->GetSocketCount());
    // Draining the queue after the thread has suspended would bring out a second "closed", if
    // there were one.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(2u, m_listener.events.size());
}

namespace {

// Holds the network thread at one point of its passes until released.
struct PassGate {
    explicit PassGate(CQoNetwork::HOOK_POINT at = CQoNetwork::HOOK_PASS_BEGIN)
        : point(at)
    {
    }
    // Never changes after construction, so Hook can compare it before it takes the mutex.
    const CQoNetwork::HOOK_POINT point;
    std::mutex mutex;
    std::condition_variable changed;
    // Goes from true to false once and is never set back, so a gate stops the thread a single time
    // and later passes go straight through.
    bool holding = true;
    // Set by the network thread on arrival and left true after the release; it tells that the
    // thread came, not that it is still waiting.
    bool held = false;

    // Runs on the network thread, at every hook point of a pass. Calls for other points return at
    // once, and only the chosen one can block.
    static void Hook(CQoNetwork::HOOK_POINT point, void* context)
    {
        PassGate* gate = static_cast<PassGate*>(context);
        if (point != gate->point)
            return;
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->held = true;
        gate->changed.notify_all();
        // The wait gives up the mutex while it blocks, which is what lets WaitHeld and Release
        // lock it from the test thread.
        gate->changed.wait(lock, [gate] { return !gate->holding; });
    }
    // Whether the thread came to the gate within 20 s; if not, the gate opens
    // so that a late pass cannot block the network's join.
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is tested before waiting, so a thread that reached the gate earlier is
        // noticed even though its notify came too soon.
        if (changed.wait_for(lock, std::chrono::seconds(20), [this] { return held; }))
            return true;
        holding = false;
        changed.notify_all();
        return false;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        holding = false;
        changed.notify_all();
    }
};

} // namespace

TEST_F(NetTest, PacketsReadTogetherWithThePeersCloseComeBeforeClosed)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    ASSERT_TRUE(ConnectToPeer(peer, 1));
    // Two frames of 4096 bytes: the reads are full until the one that finds
    // the close, so one Recv ends with the close after buffering both.
    const std::string first = Payload(4096 - 12, 'a');
    // The 12 bytes subtracted are what a frame adds to its payload: 4 head, 4 size and 4 hash.
    const std::string second = Payload(4096 - 12, 'b');
    PassGate gate;
    m_net->SetPassHook(&PassGate::Hook, &gate);
    ASSERT_TRUE(gate.WaitHeld());
    ASSERT_EQ("ok", peer.Command("frames 1 " + GamePeer::Hex(first) + " " + GamePeer::Hex(second)));
    ASSERT_EQ("ok", peer.Command("close 1"));
    // The thread is held all this while, so both frames and the close are waiting in the socket
    // before its next read.
    ASSERT_EQ("ok", peer.Command("wait-closed 1"));
    // The hook is removed while the thread still stands in it, so that later passes do not call it
    // with a gate that goes away at the end of this test.
    m_net->SetPassHook(nullptr, nullptr);
    gate.Release();
    ASSERT_TRUE(PumpEvents(4));
    EXPECT_EQ(ReadLine(1, GamePeer::Frame(first)), m_listener.events[1]);
    EXPECT_EQ(ReadLine(1, GamePeer::Frame(second)), m_listener.events[2]);
    EXPECT_EQ("closed 1", m_listener.events[3]);
}

TEST_F(NetTest, ASelectResultActsOnlyOnTheSocketSelectedOn)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    const std::string answer = peer.Command("pending");
    ASSERT_EQ("ok ", answer.substr(0, 3));
    // The answer is "ok " and a port number, which starts at offset 3. A connect to that port
    // stays in progress, which the checks at the end rely on.
    const unsigned pendingPort = static_cast<unsigned>(std::atoi(answer.c_str() + 3));
    BoundSocket refusing(-1);
    // Stopping after the select leaves its result computed but not yet acted on, so the table can
    // be changed in between.
    PassGate selected(CQoNetwork::HOOK_AFTER_SELECT);
    m_net->SetPassHook(&PassGate::Hook, &selected);
    // The refused connect makes the select report socket 1 writable.
    ASSERT_TRUE(m_net->Connect(1, "127.0.0.1", static_cast<unsigned>(refusing.Port()), &TestUnitSize));
    ASSERT_TRUE(selected.WaitHeld());
    // The thread is held, so it cannot free the socket under these looks.
    const int handle = m_net->GetSocketById(1)->GetHandle();
    ASSERT_TRUE(m_net->Disconnect(1));
    // Id 1 again on the descriptor number just freed, still connecting: a
    // look at its SO_ERROR now would read 0 and report it connected.
    ASSERT_TRUE(m_net->Connect(1, "127.0.0.1", pendingPort, &TestUnitSize));
    // The case exists only if the new socket has the old descriptor number; with another number
    // the outdated result could not be mistaken for its own.
    ASSERT_EQ(handle, m_net->GetSocketById(1)->GetHandle());
    m_net->SetPassHook(nullptr, nullptr);
    selected.Release();
    // The count rises when a pass begins. Two more begun means that the held pass has acted on its
    // result and one whole pass after it has ended.
    ASSERT_TRUE(WaitPasses(2));
    m_net->Process();
    EXPECT_TRUE(m_listener.events.empty());
    EXPECT_FALSE(m_net->IsReady(1));
}

TEST_F(NetTest, SendMsgToAConnectingSocketIsRefused)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    const std::string answer = peer.Command("pending");
    ASSERT_EQ("ok ", answer.substr(0, 3));
    const unsigned port = static_cast<unsigned>(std::atoi(answer.c_str() + 3));
    ASSERT_TRUE(m_net->Connect(1, "127.0.0.1", port, &TestUnitSize));
    // Gives the thread a full pass over the connecting socket, so the refusals below are not
    // merely due to its not having been looked at yet.
    ASSERT_TRUE(WaitPasses(2));
    EXPECT_FALSE(m_net->IsReady(1));
    EXPECT_FALSE(m_net->SendMsg(1, Bytes("early")));
    m_net->Process();
    EXPECT_TRUE(m_listener.events.empty());
    // The refused send leaves the socket in the table and queues no event, in contrast to a send
    // that fails on a live connection.
    EXPECT_EQ(1u, m_net->GetSocketCount());
}

namespace {

// Blocks the network thread between "no sockets found" and Suspend until the
// test's Connect has returned.
struct SuspendRace {
    std::mutex mutex;
    std::condition_variable changed;
    // Written by the network thread to tell the test that the table was found empty and the
    // suspend is next.
    bool inWindow = false;
    bool connected = false;

    static void Hook(CQoNetwork::HOOK_POINT point, void* context)
    {
        if (point != CQoNetwork::HOOK_BEFORE_SUSPEND)
            return;
        SuspendRace* race = static_cast<SuspendRace*>(context);
        std::unique_lock<std::mutex> lock(race->mutex);
        // Once the test has connected, later visits to this point pass through, so the thread can
        // suspend normally afterwards.
        if (race->connected)
            return;
        race->inWindow = true;
        race->changed.notify_all();
        race->changed.wait(lock, [race] { return race->connected; });
    }
};

} // namespace

TEST_F(NetTest, AConnectInsideTheSuspendWindowIsServed)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    ASSERT_TRUE(ConnectToPeer(peer, 1));
    // A thread that is already suspended would not come to the window, so the test starts from a
    // working one.
    ASSERT_TRUE(PumpUntil([&] { return !m_net->GetThread()->IsSuspend(); }));
    SuspendRace race;
    // The hook has to be in place before the Disconnect, which empties the table and sends the
    // thread towards its suspend.
    m_net->SetPassHook(&SuspendRace::Hook, &race);
    ASSERT_TRUE(m_net->Disconnect(1));
    bool inWindow = false;
    {
        std::unique_lock<std::mutex> lock(race.mutex);
        inWindow = race.changed.wait_for(lock, std::chrono::seconds(20), [&] { return race.inWindow; });
        // Never leave the thread waiting in the window when the test stops.
        if (!inWindow) {
            race.connected = true;
            race.changed.notify_all();
        }
    }
    ASSERT_TRUE(inWindow);
    // The thread has decided to suspend and has not yet done so: this
    // Connect finds it working and does not resume it.
    EXPECT_FALSE(m_net->GetThread()->IsSuspend());
    ASSERT_TRUE(m_net->Connect(2, "127.0.0.1", static_cast<unsigned>(peer.Port()), &TestUnitSize));
    {
        std::lock_guard<std::mutex> lock(race.mutex);
        race.connected = true;
        race.changed.notify_all();
    }
    // If the thread suspended in spite of the new socket, nobody would serve it, its connect event
    // would never come and this would fail after 20 s.
    ASSERT_TRUE(PumpEvents(2));
    EXPECT_EQ("connected 2 true", m_listener.events[1]);
    m_net->SetPassHook(nullptr, nullptr);
}

TEST_F(NetTest, NoPassesWithoutSockets)
{
    // Suspended from Init until the first Connect.
    EXPECT_TRUE(m_net->GetThread()->IsSuspend());
    EXPECT_EQ(0u, m_net->GetPassCount());
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    ASSERT_TRUE(ConnectToPeer(peer, 1));
    ASSERT_TRUE(m_net->Disconnect(1));
    const uint64_t passes = m_net->GetPassCount();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (!m_net->GetThread()->IsSuspend() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(m_net->GetThread()->IsSuspend());
    // Five intervals of the thread: a working thread would make passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // One more pass is allowed, since it may have begun between the Disconnect or the reading of
    // the count and the suspend.
    EXPECT_LE(m_net->GetPassCount(), passes + 1);
    EXPECT_TRUE(m_net->GetThread()->IsSuspend());
}

TEST_F(NetTest, AFailedSendDisconnectsAndQueuesOneClosedEvent)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    ASSERT_TRUE(ConnectToPeer(peer, 1));
    ASSERT_EQ("ok", peer.Command("echo off"));
    // The thread is held, so the reset is met by SendMsg, not by a read.
    PassGate gate;
    m_net->SetPassHook(&PassGate::Hook, &gate);
    ASSERT_TRUE(gate.WaitHeld());
    ASSERT_EQ("ok", peer.Command("reset 1"));
    LogCapture log;
    // The first sends may still succeed until the reset has arrived, so sending is repeated until
    // one fails.
    ASSERT_TRUE(PumpUntil([&] { return !m_net->SendMsg(1, Bytes("ping")); }));
    EXPECT_TRUE(log.Contains("QoNet: Send failed. Code:"));
    // SendMsg itself has removed the socket, while the network thread was still held.
    EXPECT_EQ(0u, m_net->GetSocketCount());
    m_net->SetPassHook(nullptr, nullptr);
    gate.Release();
    ASSERT_TRUE(PumpEvents(2));
    EXPECT_EQ("closed 1", m_listener.events[1]);
    // The released thread still has to finish its pass; it must not report the same loss a second
    // time.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(2u, m_listener.events.size());
}

TEST_F(NetTest, GarbageNeverGrowsAReceiveBufferPastOneUnitAndOneRead)
{
    // The garbage is 64 times the longest unit, so a buffer that grew with the input would go far
    // past the bound checked below. TearDown sets the process-wide unit limit back.
    const size_t nMax = 64 * 1024;
    const size_t nGarbage = 4 * 1024 * 1024;
    IQoNetwork::SetMaxUnitLength(nMax);
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    ASSERT_EQ("ok", peer.Command("echo off"));
    // With reads only counted, the event list holds just connects and closes, so its last entry
    // tells whether the connection has ended.
    m_listener.keepReads = false;
    int id = 0;
    for (const char* kind : { "nozeros", "zeros" }) {
        SCOPED_TRACE(kind);
        ++id;
        ASSERT_TRUE(ConnectToPeer(peer, id));
        ASSERT_EQ("ok",
            peer.Command("garbage " + std::to_string(id) + " " + std::to_string(nGarbage) + " " + kind));
        const size_t readBefore = m_listener.readBytes;
        const std::string closed = "closed " + std::to_string(id);
        // Ends with the reset, or with every byte delivered as units (a unit
        // that happens to start with FF is a broken frame head and resets).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_listener.events.back() != closed && m_listener.readBytes - readBefore < nGarbage) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            const size_t before = m_listener.calls;
            m_net->Process();
            // calls also counts the reads that are not recorded, so this holds Process to one
            // callback each time.
            ASSERT_LE(m_listener.calls, before + 1);
        }
        // TestUnitSize gives up only when more than nMax bytes hold no unit end. A buffer of
        // exactly nMax may therefore take one more read of 4096 bytes: 65536 + 4096 = 69632.
        EXPECT_LE(m_net->GetPeakBuffered(), nMax + 4096);
    }
    // Without a zero byte no unit ever ends.
    EXPECT_EQ("closed 1", m_listener.events[1]);
}
