#include "GamePeer.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
    // Isolated (-I): no PYTHON* variable or user site of the caller's reaches it.
    std::vector<std::string> words = { QO_PYTHON_PATH, "-I", QO_GAME_PEER_SCRIPT };
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toPeer[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromPeer[1], STDOUT_FILENO);
    const int spawned = posix_spawn(&m_pid, QO_PYTHON_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toPeer[0]);
    close(fromPeer[1]);
    m_toPeer = toPeer[1];
    m_fromPeer = fromPeer[0];
    if (spawned != 0) {
        m_pid = -1;
        m_failure = std::string("cannot start " QO_PYTHON_PATH ": ") + std::strerror(spawned);
        return;
    }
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
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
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
