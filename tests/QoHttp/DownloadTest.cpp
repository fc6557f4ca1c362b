// Downloads through the service into real files: what each answer of a real
// nginx does to a file that already holds bytes, and what a retry after a cut
// connection leaves on disk.
#include "HttpPeer.h"
#include "LogCapture.h"
#include "NginxServer.h"
#include "ServiceFixture.h"
#include "TempDir.h"

#include <string>

namespace {

// The case tables spell out numbers that follow from this size, such as "bytes=1000-" and the
// progress of 1000, so they have to change with it.
const size_t kServed = 1000;

class HttpDownload : public HttpServiceTest {
protected:
    // Downloads `action` into the file `name` in the test's folder, which
    // holds `onDisk` first, asking for `range` when it is not empty.
    RequestPtr Download(int port, const std::string& action, const std::string& name,
        const std::string& onDisk, const std::string& range, uint8_t retries = 0)
    {
        // Written anew before each download, because the cases of a test share one file name and
        // must not start from the previous result.
        EXPECT_TRUE(WriteFileText(m_dir / name, onDisk));
        IQoHttp::Request request = Get("files.qo.test", port, action);
        request.SetDownloadFile((m_dir / name).c_str());
        if (!range.empty())
            request.AddHeader("Range", range.c_str());
        // Counts the attempts after the first: 2 allows three requests in all.
        request.ucRetry = retries;
        return Fetch(request);
    }

    TempDir m_dir;
    const std::string m_served = HttpPeer::Pattern(0, kServed);
};

// One download and the state it must leave: result code, file content, recorded progress and log
// line.
struct AnswerCase {
    const char* name;
    const char* action;
    std::string onDisk;
    std::string range;
    int32_t code;
    std::string after; // the file once the request finished
    int progress; // total and received recorded, -1 when none was
    const char* logged; // a line WriteLog must have written, or null
};

TEST_F(HttpDownload, EachAnswerLeavesTheFileAsTheResumeRulesSay)
{
    NginxServer nginx;
    ASSERT_TRUE(nginx.Ok()) << nginx.Failure();
    ASSERT_TRUE(WriteFileText(nginx.Root() + "data.bin", m_served));
    // These 100 bytes end where "bytes=100-" continues, and overlap what "bytes=50-" would bring.
    const std::string head = m_served.substr(0, 100);
    // The first row adds bytes 100 to 999 to the 100 on disk. In the second, the file already has
    // all 1000 bytes, so a start at 1000 lies past the end and the 416 counts as success.
    // Appending the answer from byte 50 would give 100 + 950 = 1050 bytes with 50 of them doubled,
    // so that row fails and keeps the file. A 404 is still ERR_SUCC, since the exchange itself
    // worked; the log line tells it apart.
    const AnswerCase cases[] = {
        { "206 appends the missing part", "/data.bin", head, "bytes=100-", IQoHttp::ERR_SUCC, m_served, 1000,
            nullptr },
        { "416 leaves a complete file", "/data.bin", m_served, "bytes=1000-", IQoHttp::ERR_SUCC, m_served, -1,
            nullptr },
        { "200 restarts a partial file", "/data.bin", std::string(100, 'j'), "", IQoHttp::ERR_SUCC, m_served,
            1000, nullptr },
        { "206 from another start writes nothing", "/data.bin", head, "bytes=50-", IQoHttp::ERR_RECV, head,
            -1, nullptr },
        { "404 writes nothing", "/missing.bin", "old", "", IQoHttp::ERR_SUCC, "old", -1,
            "QoHttp: Download File Request error, Status Code is 404!" },
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        RequestPtr done = Download(nginx.Port(), c.action, "file", c.onDisk, c.range);
        EXPECT_EQ(c.code, done->nErrorCode);
        // The body of a download goes to the file, and even the 404 page is not kept in memory.
        EXPECT_TRUE(done->objResponse.Buffer.empty());
        EXPECT_EQ(c.after, ReadFileText(m_dir / "file"));
        const IQoHttp::DownloadInfo* info = m_service->GetDownloadInfo(done->uReqId);
        if (c.logged) {
            EXPECT_TRUE(log.Has(c.logged));
        }
        if (!c.range.empty()) {
            // The quotes make the search match the whole header value as nginx logged it, which
            // shows that the range reached the server unchanged.
            EXPECT_NE(std::string::npos, nginx.AccessLog().find("\"" + c.range + "\""));
        }
        if (c.progress < 0) {
            EXPECT_EQ(nullptr, info);
        } else {
            // Fatal, because the next lines dereference the pointer.
            ASSERT_NE(nullptr, info);
            // Bytes already on disk count in both numbers: the resumed download records 100 + 900,
            // not 900.
            EXPECT_EQ(c.progress, info->nTotalSize);
            EXPECT_EQ(c.progress, info->nRecvSize);
        }
    }
}

struct BrokenFileCase {
    const char* name;
    std::string path;
    const char* logged;
};

TEST_F(HttpDownload, AFileThatCannotBeOpenedOrWrittenFailsTheAttempt)
{
    NginxServer nginx;
    ASSERT_TRUE(nginx.Ok()) << nginx.Failure();
    ASSERT_TRUE(WriteFileText(nginx.Root() + "data.bin", m_served));
    const BrokenFileCase cases[] = {
        { "cannot be opened", m_dir / "no-such-folder/file", "QoPatch: Open File To Write Failed!" },
        // Every write to it fails with "no space left".
        { "cannot be written", "/dev/full", "QoPatch: Write Data Into File Failed!" },
    };
    for (const BrokenFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        IQoHttp::Request request = Get("files.qo.test", nginx.Port(), "/data.bin");
        request.SetDownloadFile(c.path.c_str());

        // The server's answer is good in both rows, so the local file failure alone has to turn
        // the result into ERR_RECV.
        EXPECT_EQ(IQoHttp::ERR_RECV, Fetch(request)->nErrorCode);
        EXPECT_TRUE(log.Has(c.logged));
    }
}

struct CutCase {
    const char* name;
    std::string onDisk;
    std::string range;
    uint8_t retries;
    size_t kept; // bytes of the served file on disk at the end
};

TEST_F(HttpDownload, ARetryAfterACutDoesNotStoreBytesTwice)
{
    ASSERT_TRUE(WriteFileText(m_dir / "served", m_served));
    // The peer drops the connection after 300 bytes of body, on retries as well, so no attempt can
    // finish.
    HttpPeer peer("file", { m_dir / "served", "--cut-after", "300" });
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    // In the first row three attempts each bring bytes 100 to 399. Each retry must discard what
    // the one before stored, which leaves 100 + 300 = 400 bytes; stacking them would give 1000,
    // the size of a complete file with the wrong content. In the second row two attempts leave 300
    // bytes, not 600, and none of the old 'j' bytes.
    const CutCase cases[] = {
        { "206 retried from the same start", m_served.substr(0, 100), "bytes=100-", 2, 400 },
        { "200 retried over a partial file", std::string(100, 'j'), "", 1, 300 },
    };
    // Summed over the rows because one peer serves them both: 3 requests after the first, 3 + 2 =
    // 5 after the second.
    size_t requests = 0;
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        RequestPtr done = Download(peer.Port(), "/served", "file", c.onDisk, c.range, c.retries);
        EXPECT_EQ(IQoHttp::ERR_CONN_RESET, done->nErrorCode);
        requests += c.retries + 1u;
        EXPECT_EQ(requests, peer.Requests().size());
        EXPECT_EQ(m_served.substr(0, c.kept), ReadFileText(m_dir / "file"));
        const IQoHttp::DownloadInfo* info = m_service->GetDownloadInfo(done->uReqId);
        ASSERT_NE(nullptr, info);
        // The total remains the full size although the transfer was cut, so it differs from the
        // received count.
        EXPECT_EQ(static_cast<int>(kServed), info->nTotalSize);
        EXPECT_EQ(static_cast<int>(c.kept), info->nRecvSize);
    }
}

} // namespace
