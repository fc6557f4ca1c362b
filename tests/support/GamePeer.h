#pragma once
// Our own game-server peer (game_peer.py beside this file, run by
// /usr/bin/python3) on 127.0.0.1: it accepts the channel's connections
// (backlog 1024, connections numbered 1, 2, ... in accept order), echoes the
// frames it receives and, on command, sends frames whole, split at every
// byte, several in one segment, with a corrupted hash field, with any size
// field, zero-terminated texts, raw bytes or pseudo-random garbage, and closes
// or resets a connection. Every command and its answer are listed at the top
// of game_peer.py; the frame is FF FF FF FF, size N + 4 big-endian, payload,
// BPHash(payload) big-endian.
//
// The constructor starts the peer and returns once it listens; the
// destructor ends it by its pid. Commands are written to the peer's standard
// input and Command returns its one-line answer ("ok ..." or "error ...");
// the waiting commands ("wait", "wait-closed", "wait-received", "drained")
// answer once their condition holds, or "error timeout" after 20 s. Use a
// peer from one thread.

#include <string>
#include <sys/types.h>
#include <vector>

class GamePeer {
public:
    GamePeer();
    ~GamePeer();
    GamePeer(const GamePeer&) = delete;
    GamePeer& operator=(const GamePeer&) = delete;

    // Whether the peer listens; otherwise Failure() says why.
    bool Ok() const { return m_port > 0; }
    const std::string& Failure() const { return m_failure; }
    int Port() const { return m_port; }

    // Sends one command line and answers the peer's reply, without its line
    // end; "error peer gone" when the peer cannot be reached.
    std::string Command(const std::string& line);

    // The frame the peer would send for `payload`.
    static std::string Frame(const std::string& payload);
    // Lower-case hex of `bytes`, "-" for none, as the commands take them.
    static std::string Hex(const std::string& bytes);

private:
    std::string m_failure;
    pid_t m_pid = -1;
    int m_toPeer = -1;
    int m_fromPeer = -1;
    std::string m_pending; // read past the last answer
    int m_port = 0;
};
