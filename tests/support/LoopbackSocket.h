#pragma once
// A socket bound to a loopback port the system picks, listening with
// `backlog` when it is not negative: not listening, a connect to it is
// refused at once; listening with a full queue, a connect stays pending.
// Closed with the object.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class BoundSocket {
public:
    explicit BoundSocket(int backlog)
        : m_fd(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in at {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(at);
        bool ok = m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof(at)) == 0
            && getsockname(m_fd, reinterpret_cast<sockaddr*>(&at), &length) == 0
            && (backlog < 0 || listen(m_fd, backlog) == 0);
        m_port = ok ? ntohs(at.sin_port) : 0;
    }
    ~BoundSocket()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    // 0 when binding failed.
    int Port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};
