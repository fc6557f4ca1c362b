#include "ChanSession.h"

#include "ChanText.h"
#include "GameNet/NetMgr.h"
#include "IQoNetwork.h"
#include "QoPackageMgr.h"
#include "QoUtil.h"
#include "ToolExit.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace qochan {

namespace {

// How long the game thread waits for standard input before it looks at the
// network's events again: the network thread's own passes are 10 ms apart.
constexpr int kPollMs = 10;

// The channel's events as lines. CNetMgr hands them to scripts; the tool
// takes its place as the network's listener and runs the same receive checks.
class EventLines : public IQoNetwork::Listener {
public:
    void OnNetworkConnected(int nSockId, bool bConnected) override
    {
        if (nSockId != CNetMgr::kSockId)
            return;
        m_delivered = true;
        m_connect = bConnected ? Connect::kOk : Connect::kFailed;
        Print(bConnected ? "connect ok" : "connect failed");
    }
    void OnNetworkRead(int nSockId, const std::vector<char>& buffer) override
    {
        if (nSockId != CNetMgr::kSockId)
            return;
        m_delivered = true;
        StringT payload;
        const CNetMgr::UnitCheck check = CNetMgr::CheckUnit(buffer, payload);
        if (check.eKind == CNetMgr::UnitCheck::FRAME)
            Print(ReadLine(payload));
        else if (check.eKind == CNetMgr::UnitCheck::DROPPED)
            Print(std::string("dropped ") + check.szCheck);
    }
    void OnNetworkClosed(int nSockId) override
    {
        if (nSockId != CNetMgr::kSockId)
            return;
        m_delivered = true;
        m_closed = true;
        Print("closed");
    }

    enum class Connect { kPending, kOk, kFailed };
    Connect ConnectState() const { return m_connect; }
    bool Closed() const { return m_closed; }

    // Delivers every queued event (Process hands over one a call); stops at
    // the server's close.
    void Drain(CNetMgr& channel)
    {
        do {
            m_delivered = false;
            channel.Process();
        } while (m_delivered && !m_closed);
    }

private:
    static void Print(const std::string& line)
    {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    bool m_delivered = false;
    bool m_closed = false;
    Connect m_connect = Connect::kPending;
};

// The runtime's parts the channel needs: CQoUtil, whose host-name cache
// resolves the server's name, and the channel with its network and HTTP
// service. CQoUtil reads its texts through the file access layer: an empty
// package manager (the tool has no game files) answers that they are not
// there.
class ChannelScope {
public:
    ChannelScope()
    {
        m_packages = CQoPackageMgr::CreateSingleton();
        m_util = m_packages && CQoUtil::CreateSingleton();
        m_channel = m_util && CNetMgr::CreateSingleton();
        m_ok = m_channel && CNetMgr::GetSingleton()->Init();
    }
    ~ChannelScope()
    {
        if (m_channel)
            CNetMgr::ReleaseSingleton();
        if (m_util)
            CQoUtil::ReleaseSingleton();
        if (m_packages)
            CQoPackageMgr::ReleaseSingleton();
    }
    ChannelScope(const ChannelScope&) = delete;
    ChannelScope& operator=(const ChannelScope&) = delete;
    CNetMgr* Channel() const { return m_ok ? CNetMgr::GetSingleton() : nullptr; }

private:
    bool m_packages = false;
    bool m_util = false;
    bool m_channel = false;
    bool m_ok = false;
};

// Standard input cut into lines; a last line without its end counts too.
class InputLines {
public:
    // Waits up to `ms` for input; false once standard input has ended and
    // every line was taken.
    bool Wait(int ms)
    {
        if (m_ended)
            return !m_pending.empty();
        struct pollfd input = { STDIN_FILENO, POLLIN, 0 };
        const int ready = poll(&input, 1, ms);
        if (ready <= 0)
            return true;
        char buffer[4096];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof(buffer));
        if (got > 0)
            m_pending.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            m_ended = true;
        return !m_ended || !m_pending.empty();
    }
    // The next whole line; false when none is complete yet.
    bool Next(std::string& line)
    {
        const size_t end = m_pending.find('\n');
        if (end == std::string::npos) {
            if (!m_ended || m_pending.empty())
                return false;
            line.swap(m_pending);
            m_pending.clear();
            return true;
        }
        line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        return true;
    }

private:
    std::string m_pending;
    bool m_ended = false;
};

// Carries out one command; false when it ends the session.
bool Perform(CNetMgr& channel, const std::string& line)
{
    const Command command = ParseCommand(line);
    if (command.kind == Command::Kind::kClose)
        return false;
    if (command.kind == Command::Kind::kBad)
        std::fprintf(stderr, "qochan: %s\n", command.problem.c_str());
    else if (!channel.SendMsg(command.payload))
        std::fprintf(stderr, "qochan: not sent: the channel is not connected or the send failed\n");
    return true;
}

} // namespace

int RunSession(const Options& options)
{
    // Declared first, so the listener outlives the network.
    EventLines events;
    ChannelScope scope;
    CNetMgr* channel = scope.Channel();
    if (!channel) {
        std::fprintf(stderr, "qochan: the channel did not start\n");
        return qotool::kExitFailed;
    }
    IQoNetwork::GetInstance()->SetListener(&events);
    if (!channel->Connect(options.host, options.port)) {
        std::fprintf(stderr, "qochan: the connect to %s:%u could not be started\n", options.host.c_str(),
            static_cast<unsigned>(options.port));
        return qotool::kExitFailed;
    }
    // Commands wait for the connect's outcome: nothing could be sent before.
    while (events.ConnectState() == EventLines::Connect::kPending) {
        events.Drain(*channel);
        if (events.ConnectState() == EventLines::Connect::kPending)
            poll(nullptr, 0, kPollMs);
    }
    if (events.ConnectState() == EventLines::Connect::kFailed) {
        channel->Disconnect();
        return qotool::kExitFailed;
    }
    InputLines input;
    bool open = true;
    while (open) {
        events.Drain(*channel);
        if (events.Closed())
            return qotool::kExitOk;
        open = input.Wait(kPollMs);
        std::string line;
        while (open && input.Next(line))
            open = Perform(*channel, line);
    }
    channel->Disconnect();
    return qotool::kExitOk;
}

} // namespace qochan
