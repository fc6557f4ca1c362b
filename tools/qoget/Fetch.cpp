/*
 * Performs one GET through the runtime's HTTP service and turns the outcome into an exit status.
 * Fetch prepares the output file, starts the service, fills in the request and sends it, then
 * polls in WaitFor until the finished request can be popped. A download's bytes go to the file
 * through the request's buffer reader, and another body is collected in the response and written
 * to standard output at the end. Scope objects release the popped request and the service on every
 * way out, in that order.
 */
#include "Fetch.h"

#include "IQoHttp.h"
#include "IQoMemery.h"
#include "Progress.h"
#include "QoHttp.h"
#include "ToolExit.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qoget {

namespace {

// Short enough that the end of a download shows at once; the service's own
// worker passes are 50 ms apart.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Pairs CreateInstance with ReleaseInstance for one scope. The release happens only if the
// creation succeeded, so an instance this object did not make is left alone.
class ServiceScope {
public:
    ServiceScope()
        : m_made(IQoHttp::CreateInstance())
    {
    }
    ~ServiceScope()
    {
        if (m_made)
            IQoHttp::ReleaseInstance();
    }
    // A copy would release the same instance twice.
    ServiceScope(const ServiceScope&) = delete;
    ServiceScope& operator=(const ServiceScope&) = delete;
    IQoHttp* Get() const { return m_made ? IQoHttp::GetInstance() : nullptr; }

private:
    bool m_made;
};

// Owns a request taken from PopResponse and deletes it with QoDelete at the end of the scope. The
// pointer must not be null when it is dereferenced; WaitFor returns only a non-null one.
class PoppedRequest {
public:
    explicit PoppedRequest(IQoHttp::Request* request)
        : m_request(request)
    {
    }
    ~PoppedRequest() { QoDelete(m_request); }
    PoppedRequest(const PoppedRequest&) = delete;
    PoppedRequest& operator=(const PoppedRequest&) = delete;
    const IQoHttp::Request& operator*() const { return *m_request; }

private:
    IQoHttp::Request* m_request;
};

// The file's length; -1 when it does not exist (or cannot be looked at).
long long FileLength(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<long long>(info.st_size);
}

// `lower` must be in lower case, as SameName folds only the header's own name.
bool HasHeader(const Options& options, const char* lower)
{
    for (const Header& header : options.headers) {
        if (SameName(header.name, lower))
            return true;
    }
    return false;
}

// The complete size in "bytes */TOTAL" or "bytes A-B/TOTAL"; -1 without one.
long long ContentRangeTotal(const IQoHttp::Response& response)
{
    const auto found = response.Header.find("content-range");
    if (found == response.Header.end())
        return -1;
    const size_t slash = found->second.find('/');
    if (slash == std::string::npos)
        return -1;
    const char* digits = found->second.c_str() + slash + 1;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older value would be
    // mistaken for an error.
    errno = 0;
    const long long total = std::strtoll(digits, &end, 10);
    if (end == digits || *end != '\0' || errno != 0 || total < 0)
        return -1;
    return total;
}

// Creates the file if needed and leaves it empty; a false result leaves the reason in errno for
// the caller's message.
bool Truncate(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    return std::fclose(file) == 0;
}

bool WriteStdout(const IQoHttp::Bytes& body)
{
    // An empty body skips fwrite, whose data pointer might then be null, but is still flushed.
    if (!body.empty() && std::fwrite(body.data(), 1, body.size(), stdout) != body.size())
        return false;
    return std::fflush(stdout) == 0;
}

// Takes the first response that appears without comparing it with `id`, which relies on Fetch
// sending a single request. `id` serves only to look up the progress of a download. The loop has
// no time limit of its own and ends when the service delivers a response.
IQoHttp::Request* WaitFor(IQoHttp& http, uint32_t id, bool download, int64_t startBytes)
{
    Progress progress(stderr, isatty(STDERR_FILENO) == 1, startBytes);
    IQoHttp::Request* done = nullptr;
    while (!(done = http.PopResponse())) {
        const IQoHttp::DownloadInfo* info = download ? http.GetDownloadInfo(id) : nullptr;
        if (info)
            progress.Update(info->nRecvSize.load(), info->nTotalSize.load());
        std::this_thread::sleep_for(kPollInterval);
    }
    // Samples once more, since bytes may have arrived between the last poll and the pop and the
    // display would otherwise stop short of them.
    if (const IQoHttp::DownloadInfo* info = download ? http.GetDownloadInfo(id) : nullptr)
        progress.Update(info->nRecvSize.load(), info->nTotalSize.load());
    progress.Finish();
    return done;
}

} // namespace

int Fetch(const Options& options)
{
    const std::string& path = options.output;
    // Done before the service starts, so a path that cannot be written is reported without sending
    // anything. The old contents are gone from here on, even if the request fails later; --resume
    // keeps them.
    if (options.hasOutput && !options.resume && !Truncate(path)) {
        std::fprintf(stderr, "qoget: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return qotool::kExitFailed;
    }
    // -1 stands both for no --resume and for no file yet, and in either case no Range is added
    // below.
    const long long onDisk = options.resume ? FileLength(path) : -1;
    // The runtime counts download sizes in 32 bits.
    if (onDisk > INT_MAX) {
        std::fprintf(stderr, "qoget: %s holds %lld bytes, more than a download can resume from\n",
            path.c_str(), onDisk);
        return qotool::kExitFailed;
    }
    // One option value sets all three of the service's timeouts.
    if (options.hasTimeout)
        CQoHttp::SetTimeouts(options.timeoutMs, options.timeoutMs, options.timeoutMs);
    // Declared before the request objects, so it is destroyed after them and the service is still
    // there when the popped request is deleted.
    ServiceScope service;
    IQoHttp* http = service.Get();
    if (!http || !http->Init()) {
        std::fprintf(stderr, "qoget: the HTTP service did not start\n");
        return qotool::kExitFailed;
    }

    IQoHttp::Request request;
    request.strMethod = "GET";
    request.strHost = options.url.host;
    request.usPort = options.url.port;
    request.strAction = options.url.action;
    request.ucRetry = options.retry;
    for (const Header& header : options.headers)
        request.AddHeader(header.name, header.value);
    int resumeFrom = 0;
    if (options.hasOutput) {
        request.SetDownloadFile(path);
        // A Range given with -H takes precedence and leaves resumeFrom at 0.
        if (onDisk >= 0 && !HasHeader(options, "range") && request.pBufferReader) {
            resumeFrom = request.pBufferReader->GetInitFileSize();
            // With 1000 bytes on disk this asks for "bytes=1000-": offsets start at 0, so that is
            // the first byte not yet held. An empty file sends no Range.
            if (resumeFrom > 0)
                request.AddHeader("Range", "bytes=" + std::to_string(resumeFrom) + "-");
        }
    }
    if (!http->SendRequest(request)) {
        std::fprintf(stderr, "qoget: the HTTP service refused the request\n");
        return qotool::kExitFailed;
    }
    const PoppedRequest popped(WaitFor(*http, request.uReqId, options.hasOutput, resumeFrom));
    const IQoHttp::Request& done = *popped;

    const IQoHttp::Response& response = done.objResponse;
    const int status = response.nStatusCode;
    const int code = done.nErrorCode;
    long long bytes = static_cast<long long>(response.Buffer.size());
    // A download's body went to the file, so the count comes from its reader rather than from the
    // response buffer.
    if (options.hasOutput)
        bytes = done.pBufferReader ? done.pBufferReader->GetHasRecvSize() : 0;
    std::fprintf(
        stderr, "qoget: status %d, %s (%d), %lld bytes\n", status, IQoHttp::ErrorName(code), code, bytes);
    // Tests the service's own result, not the HTTP status; a 404 that arrived intact goes on and
    // is judged below.
    if (code != IQoHttp::ERR_SUCC)
        return qotool::kExitFailed;
    // Without -o the body is written whatever the status, so a server's error page is shown too.
    if (!options.hasOutput && !WriteStdout(response.Buffer)) {
        std::fprintf(stderr, "qoget: cannot write standard output\n");
        return qotool::kExitFailed;
    }
    if (status == 416 && options.resume) {
        const long long total = ContentRangeTotal(response);
        const long long length = FileLength(path);
        if (total >= 0 && total == length) {
            std::fprintf(stderr, "qoget: %s is already complete (%lld bytes)\n", path.c_str(), length);
            return qotool::kExitOk;
        }
        std::fprintf(
            stderr, "qoget: %s holds %lld bytes, the server's file %lld\n", path.c_str(), length, total);
        return qotool::kExitFailed;
    }
    // A server that honours the Range answers 206, so 200 means the body started from the first
    // byte. It is only reported; the status still counts as success.
    if (status == 200 && resumeFrom > 0)
        std::fprintf(stderr, "qoget: the server ignored the Range and sent the whole file; %s restarted\n",
            path.c_str());
    return status >= 200 && status < 300 ? qotool::kExitOk : qotool::kExitFailed;
}

} // namespace qoget
