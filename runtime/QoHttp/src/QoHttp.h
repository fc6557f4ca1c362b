#pragma once
// The process-wide HTTP service: runs every request as a transaction on a
// thread of its own, retries failed attempts, queues finished requests for
// the game thread, caches host names and keeps download progress.

#include "IQoHttp.h"
#include "QoLock.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

class CQoHttpRequest;

class CQoHttp final : public IQoHttp, public HttpRequestListener {
public:
    CQoHttp();
    // Stops every in-flight transaction first, then joins them one by one,
    // so teardown waits about a second at most, not for each attempt in turn.
    ~CQoHttp() override;
    CQoHttp(const CQoHttp&) = delete;
    CQoHttp& operator=(const CQoHttp&) = delete;

    bool Init() override;
    bool SendRequest(Request& request) override;
    bool SendRequest(Request* pRequest) override;
    Request* PopResponse() override;
    IHttpBufferReader* CreateBufferReader() override;
    DownloadInfo* GetDownloadInfo(uint32_t uReqId) override;

    // Listener side, called from transaction threads.
    unsigned long GetHostByName(const StringT& strHost) override;
    bool GetDownloadFileData(const Response& response, int& nTotal, int& nSize) override;
    void UpdateDownloadInfo(unsigned uReqId, int nTotalSize, int nRecvSize) override;

    // Seam (a setting of the host program, not reachable from scripts): the
    // connect wait, the send deadline for header and body, and the receive
    // idle limit in milliseconds, defaults 10000 / 10000 / 40000, for attempts
    // that start later. Deadlines read TimeGetTime, so a test that holds the
    // framework's clock never times out: tests that time out use the real one.
    static void SetTimeouts(uint32_t connectMs, uint32_t sendMs, uint32_t idleMs);
    // Seam beside the timeouts: the largest in-memory response body (default
    // 256 MiB); a longer one ends the attempt with ERR_RECV.
    static void SetBodyLimit(size_t nBytes);

    static CQoHttp* s_singleton;

private:
    // Moves finished transactions' requests to the response queue, retrying
    // failed ones that have retries left. Game thread.
    void Check();

    CQoLock m_hostLock;
    std::map<StringT, unsigned long> m_hosts;
    CQoLock m_downloadLock;
    std::map<uint32_t, DownloadInfo> m_downloads;
    std::deque<CQoHttpRequest*> m_inFlight;
    std::deque<Request*> m_responses;
};
