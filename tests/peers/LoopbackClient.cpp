/*
 * Blocking TCP client whose calls loop over the socket functions until the whole job is done or
 * the stream fails. The constructor connects and leaves the descriptor at -1 on failure, so
 * callers check Ok() before they use the connection. Calls interrupted by a signal are repeated,
 * not reported as errors. Exchange runs one request through a client of its own, and SplitAnswer
 * cuts the text it returns.
 */
#include "LoopbackClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackClient::LoopbackClient(int port)
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Back to -1 after the close, so that Ok() is false and the destructor does not close the
    // descriptor again.
    if (connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(m_fd);
        m_fd = -1;
    }
}

LoopbackClient::~LoopbackClient()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool LoopbackClient::Send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so each pass goes on from the offset reached.
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; without it SIGPIPE would
        // end the test process.
        const ssize_t put = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        sent += static_cast<size_t>(put);
    }
    return true;
}

void LoopbackClient::ShutdownWrite()
{
    shutdown(m_fd, SHUT_WR);
}

std::string LoopbackClient::Read(size_t count)
{
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < count) {
        // Never asks for more than is still missing, so bytes beyond the count stay in the socket
        // for the next read.
        const size_t want = std::min(sizeof(buffer), count - bytes.size());
        const ssize_t got = recv(m_fd, buffer, want, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
}

std::string LoopbackClient::ReadToEnd(int* error)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = recv(m_fd, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is an orderly end, a negative result an error. What arrived before either is still
        // returned.
        if (got <= 0) {
            if (error)
                *error = got < 0 ? errno : 0;
            return bytes;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

bool LoopbackClient::QuietFor(int ms)
{
    pollfd fd = { m_fd, POLLIN, 0 };
    int ready;
    while ((ready = poll(&fd, 1, ms)) < 0 && errno == EINTR) { }
    // Only a timeout gives 0. Data, an end of stream or a socket error all make poll return 1, so
    // each counts as not quiet.
    return ready == 0;
}

std::string Exchange(int port, const std::string& request, bool endSending)
{
    LoopbackClient client(port);
    if (!client.Ok() || !client.Send(request))
        return "";
    if (endSending)
        client.ShutdownWrite();
    return client.ReadToEnd();
}

// Cuts at the first empty line, so a body may contain CR LF CR LF itself. The four bytes stay with
// the head; without them the whole text is the head and the body is empty.
Answer SplitAnswer(const std::string& answer)
{
    const size_t end = answer.find("\r\n\r\n");
    if (end == std::string::npos)
        return { answer, "" };
    return { answer.substr(0, end + 4), answer.substr(end + 4) };
}
