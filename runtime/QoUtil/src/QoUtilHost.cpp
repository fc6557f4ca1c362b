// The utility singleton's host-name cache.

#include "QoUtil.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

int32_t CQoUtil::GetHostAddrByName(const StringT& host)
{
    auto cached = m_hostCache.find(host);
    if (cached != m_hostCache.end())
        return static_cast<int32_t>(cached->second);
    // getaddrinfo rather than gethostbyname: this cache is the socket layer's,
    // used on the game thread, but the HTTP threads may be inside the system
    // resolver for their own locked cache at the same moment, and
    // gethostbyname answers in one process-wide buffer.
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return -1;
    const bool hasAddress = found && found->ai_addr && found->ai_family == AF_INET;
    const uint32_t address
        = hasAddress ? reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr : 0;
    freeaddrinfo(found);
    if (!hasAddress)
        return -1;
    m_hostCache[host] = address;
    return static_cast<int32_t>(address);
}
