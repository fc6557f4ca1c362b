#pragma once
// The HTTP service's public face: the request and response records, the result
// codes, the sink a download streams into and the calls a transaction makes
// back into the service.

#include "StringT.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

class IHttpBufferReader;

class IQoHttp {
public:
    // Extra request headers, cookies and response headers, in ascending byte
    // order of their names.
    using StringMap = std::map<StringT, StringT>;
    // Request and response bodies.
    using Bytes = std::vector<char>;

    // The result of one attempt, in Request::nErrorCode (the scripts see the
    // same names and values).
    enum ErrorCode : int32_t {
        ERR_SUCC = 0, // the response was received completely
        ERR_CREATE_THREAD = 1, // reserved
        ERR_HEADER_FORMAT = 2, // reserved
        ERR_CREATE_SOCKET = 3,
        ERR_GETHOSTBYNAME = 4,
        ERR_CONNECT = 5,
        ERR_SEND = 6,
        ERR_RECV = 7,
        ERR_TIMEOUT = 8,
        ERR_DECODE = 9, // reserved
        ERR_CONN_RESET = 10, // the server closed before the response was complete
    };

    // The name of a result code ("ERR_SUCC" ...), "unknown result code" for any
    // other value. A constant text; safe from any thread.
    static const char* ErrorName(int32_t code);

    // What the server answered in the last attempt. Plain value, copyable;
    // touched by one thread at a time (the transaction's while it runs).
    struct Response {
        // 0 until a status line has been parsed.
        int32_t nStatusCode = 0;
        // Names and values lower-cased, values trimmed, the first occurrence of
        // a name kept. Not empty once the header block has been parsed.
        StringMap Header;
        // The body, dechunked; stays empty for downloads.
        Bytes Buffer;
        // From the Set-Cookie headers; a later cookie replaces an earlier one.
        StringMap Cookie;
        // Header and body bytes written in this attempt.
        int32_t nSendBytes = 0;
        // All bytes read in this attempt, header block included.
        int32_t nRecvBytes = 0;

        // Back to the state before an attempt: every field zero or empty.
        void Reset();
    };

    // Progress of one download, kept by the service per request id. Written by
    // transaction threads and read by the game thread, so each field is read and
    // written whole.
    struct DownloadInfo {
        // Bytes of the file present so far.
        std::atomic<int32_t> nRecvSize { 0 };
        // Bytes the file will have when complete.
        std::atomic<int32_t> nTotalSize { 0 };

        DownloadInfo() = default;
        // The total comes first, as the scripts pass it.
        DownloadInfo(int32_t total, int32_t received)
            : nRecvSize(received)
            , nTotalSize(total)
        {
        }
    };

    // One request with its response. Built on the game thread; while the service
    // runs an attempt on it only the transaction's thread touches it.
    class Request {
    public:
        // A fresh id from the process-wide counter (the first request of the
        // process gets 1) and the defaults below.
        Request();
        // Copies every field, the id and the response included. The reader is
        // never shared: when `other` has one, the copy gets a new reader (from
        // the service, or a download file of its own when no service runs)
        // carrying the same file name.
        Request(const Request& other);
        // A request owns its reader; assigning would share or drop it.
        Request& operator=(const Request&) = delete;
        // Destroys and frees the reader through the tracked allocator.
        virtual ~Request();

        // Whether the last attempt ended with ERR_SUCC. The status code plays
        // no part: a 404 with its body is a success of the transaction.
        bool IsSucc() const;
        // Clears what an attempt leaves behind, as a retry does: nErrorCode,
        // nSocketErrno, nTimeReq and the response. The request's own fields
        // (target, headers, body, cookies, ucRetry, the reader) stay.
        void Reset();
        // Adds the header unless the name is already present (an existing value
        // is not replaced).
        void AddHeader(const StringT& name, const StringT& value);
        // The body becomes exactly the bytes of `data`.
        void AddBuffer(const StringT& data);
        // Makes the request a download into `strFileName` (used unchanged): a
        // reader already set is reported ("*ASSERT(NULL == pBufferReader) in %d
        // line of %s*"), destroyed and freed; the new reader comes from the
        // service, or is a download file of its own when no service runs.
        void SetDownloadFile(const StringT& strFileName);

        uint32_t uReqId;
        StringT strMethod = "POST";
        // true writes HTTP/1.1 in the request line, false HTTP/1.0.
        bool bHttpNewVer = true;
        // Host name or dotted IPv4 address.
        StringT strHost;
        uint16_t usPort = 80;
        // The request target: path and query.
        StringT strAction = "/";
        // Carried and copied with the request; never sent.
        StringT strParam;
        StringMap Header;
        Bytes Buffer;
        StringMap Cookie;
        int32_t nErrorCode = ERR_SUCC;
        // errno of a failed send or receive.
        int32_t nSocketErrno = 0;
        // Retries still allowed.
        uint8_t ucRetry = 0;
        // Milliseconds the last successful attempt took.
        int32_t nTimeReq = 0;
        Response objResponse;
        // The body goes to pBufferReader instead of objResponse.Buffer.
        bool bDownloadFile = false;
        // Owned; null when the request is not a download.
        IHttpBufferReader* pBufferReader = nullptr;
    };

    // Creates the process-wide service; true when it was created. A second call
    // while one runs reports "*ASSERT(!CQoHttp::s_singleton) in %d line of %s*",
    // keeps the running service and answers false. Game thread.
    static bool CreateInstance();
    // The running service, null when none.
    static IQoHttp* GetInstance();
    // Destroys the service (joining every transaction) and clears it; nothing
    // when none runs. Game thread.
    static void ReleaseInstance();

    virtual ~IQoHttp() = default;
    virtual bool Init() = 0;
    // Sends a copy of `request`; the caller keeps its own.
    virtual bool SendRequest(Request& request) = 0;
    // Takes ownership of `pRequest`, made with QO_NEW (null is refused with a
    // check line); PopResponse hands the same object back. False also when no
    // transaction could be made: the request is then queued as finished with
    // ERR_CREATE_THREAD.
    virtual bool SendRequest(Request* pRequest) = 0;
    // Collects finished attempts (retrying failed ones that have retries
    // left), then hands over the oldest finished request: the caller owns it
    // and frees it with QoDelete. Null when none has finished.
    virtual Request* PopResponse() = 0;
    // A new download sink, owned by the caller (freed with QoDelete; a request
    // given it as its reader frees it).
    virtual IHttpBufferReader* CreateBufferReader() = 0;
    // The progress of a request id, null when none was recorded; valid while the
    // service lives.
    virtual DownloadInfo* GetDownloadInfo(uint32_t uReqId) = 0;
};

// The sink a download's body is streamed into; owned by its request. Called by
// the transaction's thread while an attempt runs.
class IHttpBufferReader {
public:
    virtual ~IHttpBufferReader() = default;
    // Consumes `len` body bytes; true when they were taken.
    virtual bool ReadBuffer(const char* data, int len) = 0;
    // The complete file's size and the bytes this response delivers.
    virtual void SetFileSize(int nTotal, int nSize) = 0;
    // The bytes this response delivers.
    virtual int GetFileSize() = 0;
    virtual void SetHasRecvSize(int nSize) = 0;
    virtual int GetHasRecvSize() = 0;
    virtual void SetFileName(const StringT& strFileName) = 0;
    virtual StringT GetFileName() = 0;
    virtual bool OpenFile() = 0;
    virtual void CloseFile() = 0;
    // Bytes already on disk when the file was opened.
    virtual int GetInitFileSize() = 0;
};

// What a transaction asks of the service; called from transaction threads.
class HttpRequestListener {
public:
    // The IPv4 address in network byte order, 0 when the name does not resolve.
    virtual unsigned long GetHostByName(const StringT& strHost) = 0;
    // The complete size and this response's share of a download, from its
    // status and headers.
    virtual bool GetDownloadFileData(const IQoHttp::Response& response, int& nTotal, int& nSize) = 0;
    virtual void UpdateDownloadInfo(unsigned uReqId, int nTotalSize, int nRecvSize) = 0;

protected:
    ~HttpRequestListener() = default;
};
