#include "GamePeer.h"

#include "PythonPeer.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

GamePeer::GamePeer()
{
    int toPeer[2];
    int fromPeer[2];
    // A socket rather than a pipe for the commands: a write to a peer that
    // died fails with EPIPE instead of ending the test with SIGPIPE.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toPeer) != 0) {
        m_failure = "cannot make a socket pair";
        return;
    }
    if (pipe2(fromPeer, O_CLOEXEC) != 0) {
        close(toPeer[0]);
        close(toPeer[1]);
        m_failure = "cannot make a pipe";
        return;
    }
    m_pid = SpawnPythonPeer(QO_GAME_PEER_SCRIPT, {}, toPeer[0], fromPeer[1], m_failure);
    close(toPeer[0]);
    close(fromPeer[1]);
    m_toPeer = toPeer[1];
    m_fromPeer = fromPeer[0];
    if (m_pid < 0)
        return;
    // The first line is the port once the peer listens; end of file means it
    // failed (its reason is on the test's stderr).
    const std::string line = Command("");
    const int port = std::atoi(line.c_str());
    if (port <= 0 || port > 65535) {
        m_failure = "game_peer.py did not start (printed \"" + line + "\")";
        return;
    }
    m_port = port;
}

GamePeer::~GamePeer()
{
    if (m_toPeer >= 0)
        close(m_toPeer);
    if (m_fromPeer >= 0)
        close(m_fromPeer);
    EndPythonPeer(m_pid);
}

std::string GamePeer::Command(const std::string& line)
{
    // The empty line is the constructor's: it only reads the port line.
    if (!line.empty()) {
        const std::string text = line + "\n";
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t wrote = send(m_toPeer, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return "error peer gone";
            done += static_cast<size_t>(wrote);
        }
    }
    for (;;) {
        const size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            std::string answer = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return answer;
        }
        char block[4096];
        const ssize_t got = read(m_fromPeer, block, sizeof(block));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return "error peer gone";
        m_pending.append(block, static_cast<size_t>(got));
    }
}

std::string GamePeer::Frame(const std::string& payload)
{
    uint32_t hash = 0;
    for (char c : payload)
        hash = (hash << 7) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    const uint32_t size = static_cast<uint32_t>(payload.size()) + 4;
    std::string frame = "\xff\xff\xff\xff";
    for (int shift = 24; shift >= 0; shift -= 8)
        frame += static_cast<char>((size >> shift) & 0xFF);
    frame += payload;
    for (int shift = 24; shift >= 0; shift -= 8)
        frame += static_cast<char>((hash >> shift) & 0xFF);
    return frame;
}

std::string GamePeer::Hex(const std::string& bytes)
{
    if (bytes.empty())
        return "-";
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0xF];
    }
    return hex;
}
