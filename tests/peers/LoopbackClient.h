#pragma once
// A plain TCP client on 127.0.0.1 for checking the test peers by their bytes,
// independent of the runtime's own HTTP code.

#include <string>

class LoopbackClient {
public:
    // Connects to 127.0.0.1:port; Ok() says whether it did.
    explicit LoopbackClient(int port);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool Ok() const { return m_fd >= 0; }
    // Sends all of `bytes`; false with errno set when the peer refused them.
    bool Send(const std::string& bytes);
    // Ends the sending side: the peer reads end of file.
    void ShutdownWrite();
    // Reads exactly `count` bytes, or fewer when the stream ends first.
    std::string Read(size_t count);
    // Reads until the stream ends; `error` gets the errno that ended it, 0 for
    // an orderly end.
    std::string ReadToEnd(int* error = nullptr);
    // Whether nothing arrives (and the stream stays open) for `ms` milliseconds.
    bool QuietFor(int ms);

private:
    int m_fd = -1;
};

// Sends `request` and reads the answer to the end of the stream. With
// `endSending` the sending side is ended after the request, so a peer that
// waits for further requests closes; nginx takes that for a client gone away
// in the middle of a long answer, so its requests say "Connection: close".
std::string Exchange(int port, const std::string& request, bool endSending = true);

// The answer's header block (through CR LF CR LF) and body.
struct Answer {
    std::string head;
    std::string body;
};
Answer SplitAnswer(const std::string& answer);
