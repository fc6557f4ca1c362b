#pragma once
// Our own HTTP peer (http_peer.py beside this file, run by /usr/bin/python3)
// on 127.0.0.1, behaving in one chosen way: chunked bodies written a byte at a
// time, a status line without reason phrase, Set-Cookie forms, silence, a
// close in the middle of a body, slowness, a Range-honouring file that cuts
// every connection after a byte count, a gate that answers nothing until
// enough connections are open. The modes and their arguments are described
// at the top of http_peer.py.
//
// The constructor starts the peer and returns once it listens; the
// destructor ends it by its pid. Every request the peer read whole is
// recorded before its answer is sent, so once a client has an answer,
// Requests() holds the request. Create peers before the program starts any
// thread; use each from one thread.

#include "TempDir.h"

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

class HttpPeer {
public:
    HttpPeer(const std::string& mode, const std::vector<std::string>& args);
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    // Whether the peer listens; otherwise Failure() says why.
    bool Ok() const { return m_port > 0; }
    const std::string& Failure() const { return m_failure; }

    int Port() const { return m_port; }
    // "http://127.0.0.1:PORT" followed by `path` (which starts with '/').
    std::string Url(const std::string& path) const;

    // The raw bytes of every request recorded so far, in the order read.
    std::vector<std::string> Requests() const;

    // The bytes of the peer's pattern from `start` to `end` (byte i is i % 251),
    // as the close-mid-body and slow modes send them.
    static std::string Pattern(size_t start, size_t end);

private:
    TempDir m_records;
    std::string m_failure;
    pid_t m_pid = -1;
    int m_port = 0;
};
