#pragma once
// A real nginx on 127.0.0.1 serving a folder the test fills, started by
// scripts/patch-server.sh (the demo's patch server, same configuration
// template, scripts/nginx.conf.in). Static files answer 200, a
// "Range: bytes=N-" 206 with Content-Range, a range past the end 416; a POST
// to a file answers 405 (requests to it must say GET). The access log records
// each request's Range header.
//
// One nginx process in the foreground (no master), started by the
// constructor and ended by its pid in the destructor. Its port is chosen at
// random outside the ephemeral range and chosen again when nginx finds it in
// use. Use from one thread.

#include "TempDir.h"

#include <string>
#include <sys/types.h>

class NginxServer {
public:
    // Starts nginx and returns once its port accepts connections (or nginx
    // failed: see Ok). `limitRate` caps each answer at that many bytes per
    // second; 0 leaves answers unlimited. `firstPort`, when not 0, is tried
    // before the random ones (a test makes it collide to see the retry).
    explicit NginxServer(long limitRate = 0, int firstPort = 0);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Whether nginx runs; otherwise Failure() says why.
    bool Ok() const { return m_pid > 0; }
    const std::string& Failure() const { return m_failure; }

    int Port() const { return m_port; }
    // "http://127.0.0.1:PORT/"
    std::string BaseUrl() const;
    // The folder served, ending with '/': files written here are served at
    // their relative path.
    const std::string& Root() const { return m_root; }

    // The access log, one line per request:
    //   ADDRESS "METHOD TARGET PROTOCOL" STATUS BODY_BYTES "RANGE"
    // with "-" for a missing Range. Holds every request whose answer the
    // client read to its end.
    std::string AccessLog() const;
    std::string ErrorLog() const;

private:
    enum class Launch { Started, PortInUse, Failed };
    Launch StartOn(int port, long limitRate);
    void Stop();

    TempDir m_dir;
    std::string m_root;
    std::string m_failure;
    pid_t m_pid = -1;
    int m_port = 0;
};
