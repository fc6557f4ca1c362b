#pragma once
// One HTTP transaction: an attempt over a raw TCP socket on a thread of its
// own, and its wire rules (the request bytes, and the parsers that find the
// header block, read it and decide when the body is complete). The parsers
// are static and touch only the request they are given, so any thread may call
// them on a request it owns.

#include "IQoHttp.h"
#include "IQoThread.h"
#include "QoHttpChunk.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class CQoHttpRequest final : public IQoThreadListener {
public:
    // Stores both (the request is not owned) and starts the worker, running
    // with 50 ms between passes: the first attempt comes after the first wait.
    // Game thread. Without a thread the request is done at once with
    // ERR_CREATE_THREAD.
    CQoHttpRequest(HttpRequestListener& listener, IQoHttp::Request* pRequest);
    // Stops any wait of a running attempt (it ends within about a second) and
    // joins the worker.
    ~CQoHttpRequest();
    CQoHttpRequest(const CQoHttpRequest&) = delete;
    CQoHttpRequest& operator=(const CQoHttpRequest&) = delete;

    // Whether the last attempt ended; once true the request may be read by
    // the caller until Retry.
    bool isDone() const;
    IQoHttp::Request* GetRequest() const;
    // Clears done and nudges the worker so the next attempt starts with its
    // next pass. Game thread, only after isDone.
    void Retry();
    // Makes every wait of a running attempt end within about a second (the
    // attempt ends with ERR_CONNECT or ERR_TIMEOUT) and no later attempt
    // start. Any thread; called by the destructor before it joins.
    void Stop();

    // Seam (settings, not reachable from scripts): the connect wait, the
    // deadline for writing header and body, and the receive idle limit, in
    // milliseconds (defaults 10000 / 10000 / 40000), for attempts that start
    // later. Deadlines read TimeGetTime, so a held test clock never times out.
    static void SetTimeouts(uint32_t connectMs, uint32_t sendMs, uint32_t idleMs);
    // Seam beside the timeouts: the largest in-memory response body (default
    // 256 MiB); a longer one ends the attempt with ERR_RECV.
    static void SetBodyLimit(size_t nBytes);

    // One complete attempt on `request`; its result code. Worker thread.
    int HttpRequest(IQoHttp::Request& request);
    // Resolves, creates a non-blocking socket and connects it; 0 with `sock`
    // set (the caller closes it), or ERR_GETHOSTBYNAME, ERR_CREATE_SOCKET,
    // ERR_CONNECT.
    int OpenSession(const StringT& strHost, unsigned short port, int& sock);
    // Connects `sock` to addr:port (addr in network byte order) within the
    // connect wait; 0, or the errno of the failure.
    int ConnectHost(int sock, unsigned long addr, unsigned short port);
    // Forward to the listener.
    unsigned long GetHostByName(const StringT& strHost);
    bool GetDownloadFileData(const IQoHttp::Response& response, int& nTotal, int& nSize);

    void OnThreadCreateEvent(IQoThread* thread) override;
    void OnThreadProcessEvent(IQoThread* thread) override;
    void OnThreadDestroyEvent(IQoThread* thread) override;

    // What the parsers keep between the reads of one attempt so that no byte
    // is scanned again on every read. A fresh state per attempt.
    struct RecvState {
        // Where the search for the end of the header block resumes.
        size_t nHeaderScan = 0;
        bool bHeaderFound = false;
        int nHeaderLen = 0;
        HttpChunkState chunk;
    };

    // Replaces `strOut` with the request line and headers, each line ending in
    // CR LF: the request line, Host (no port), Content-Length (always), the
    // extra headers in name order, the Cookie line when there are cookies, and
    // the empty line. The body is sent separately. Always true.
    static bool BuildHttpHeader(StringT& strOut, const IQoHttp::Request& request);

    // Parses a header block (without its final CR LF CR LF) into the request's
    // response: status code, lower-cased header names and values (first
    // occurrence wins), and cookies from "Set-Cookie" lines. A header line
    // without a value after its colon ends the block. False (nothing stored)
    // for an empty text, with a check line, or a status line without the three
    // parts version, code and reason. A status code past the 32-bit range is
    // clamped to it.
    static bool ParseHttpHeader(IQoHttp::Request& request, const StringT& strHeader);

    // Finds the header block in the received bytes and parses it; nHeaderLen
    // becomes the offset of its CR LF CR LF. True at once when the response
    // header map is already filled; false while no CR LF CR LF has arrived.
    // This form searches from the start every time.
    static bool ResponseHeaderCollecter(
        const std::vector<char>& raw, IQoHttp::Request& request, int& nHeaderLen);
    // The same, resuming where the last call with `state` stopped.
    static bool ResponseHeaderCollecter(
        const std::vector<char>& raw, IQoHttp::Request& request, int& nHeaderLen, RecvState& state);

    // Whether the body after the header block at nHeaderLen is complete, and
    // if so the response Buffer holds it: chunked bodies by their last chunk,
    // others by an exact Content-Length, otherwise only a closed connection
    // with "connection: close". False when nHeaderLen does not lie in `raw`.
    // This form decodes a chunked body from its start.
    static bool ResponseBufferCollecter(
        const std::vector<char>& raw, bool bClosed, IQoHttp::Request& request, int& nHeaderLen);
    // The same, decoding a chunked body on from where `state` stopped.
    static bool ResponseBufferCollecter(const std::vector<char>& raw, bool bClosed, IQoHttp::Request& request,
        int& nHeaderLen, RecvState& state);

    // Decodes the chunked body that starts 4 bytes after nHeaderLen into
    // `out` (cleared first); true when it is complete (HttpChunkDecode).
    static bool BodyChunkDecode(const std::vector<char>& raw, int nHeaderLen, std::vector<char>& out);
    // The same, resumed from `state`; `out` holds what earlier calls decoded.
    static bool BodyChunkDecode(
        const std::vector<char>& raw, int nHeaderLen, std::vector<char>& out, HttpChunkState& state);

    // Exact lookup of `key` in a (lower-cased) response header map; `value`
    // is set only when found.
    static bool GetHeaderValue(const IQoHttp::StringMap& header, const StringT& key, StringT& value);

private:
    // Waits up to `ms` for `events` on `sock`: 1 ready, 0 not within `ms`,
    // -1 stopped.
    int WaitReady(int sock, short events, uint32_t ms) const;
    int SendAll(int sock, const char* data, size_t size, uint32_t t1, bool bBody, IQoHttp::Request& request);
    int Receive(int sock, IQoHttp::Request& request);
    // Opens a download's file for an attempt; a retry first cuts the file
    // back to the length the failed attempt found. False when either fails.
    bool StartDownload(IHttpBufferReader& reader);
    // What the answer's status asks of the file before any body byte is
    // stored: a 200 restarts it at 0, a 206 must continue where it ends.
    // 0, or ERR_RECV when the file cannot be made to fit the answer.
    int FitDownload(IHttpBufferReader& reader, const IQoHttp::Response& response);

    IQoThread* m_pThread = nullptr;
    HttpRequestListener& m_listener;
    IQoHttp::Request* m_request;
    // Written by the worker, read by the game thread; release/acquire orders
    // the request's fields with it.
    std::atomic<bool> m_done { false };
    std::atomic<bool> m_stop { false };
    // The file length the last attempt started writing at, -1 before the
    // first attempt. Worker only.
    int m_nFoundSize = -1;
};
