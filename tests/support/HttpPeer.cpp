#include "HttpPeer.h"

#include "PythonPeer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

HttpPeer::HttpPeer(const std::string& mode, const std::vector<std::string>& args)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_failure = "cannot make a pipe";
        return;
    }
    std::vector<std::string> words = { m_records.Path(), mode };
    words.insert(words.end(), args.begin(), args.end());
    m_pid = SpawnPythonPeer(QO_HTTP_PEER_SCRIPT, words, -1, fds[1], m_failure);
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        return;
    }
    // The peer prints its port once it listens; end of file means it failed
    // (its reason is on the test's stderr).
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t got = read(fds[0], &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            break;
        line += c;
    }
    close(fds[0]);
    const int port = line.empty() ? 0 : std::atoi(line.c_str());
    if (c != '\n' || port <= 0 || port > 65535) {
        m_failure = "http_peer.py " + mode + " did not start (printed \"" + line + "\")";
        return;
    }
    m_port = port;
}

HttpPeer::~HttpPeer()
{
    EndPythonPeer(m_pid);
}

std::string HttpPeer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> HttpPeer::Requests() const
{
    // Files are named 1, 2, ...; each appears whole (written aside, then renamed).
    std::vector<std::string> requests;
    for (size_t n = 1;; ++n) {
        const std::string path = m_records / std::to_string(n);
        std::error_code missing;
        if (!std::filesystem::is_regular_file(path, missing))
            return requests;
        requests.push_back(ReadFileText(path));
    }
}

std::string HttpPeer::Pattern(size_t start, size_t end)
{
    std::string bytes;
    for (size_t i = start; i < end; ++i)
        bytes += static_cast<char>(i % 251);
    return bytes;
}
