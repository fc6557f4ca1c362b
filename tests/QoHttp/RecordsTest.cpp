// The request and response records: defaults, ids, copies that never share a
// reader, the header and body setters, Reset, and the result-code names.
#include "IQoHttp.h"
#include "IQoMemery.h"
#include "LeakScope.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "QoCheck.h"

#include <gtest/gtest.h>
#include <string>
#include <type_traits>

namespace {

// A reader that counts its destructions, so a test sees who frees it.
class CountingReader : public IHttpBufferReader {
public:
    explicit CountingReader(int* destroyed)
        : m_destroyed(destroyed)
    {
    }
    ~CountingReader() override { ++*m_destroyed; }
    bool ReadBuffer(const char*, int) override { return true; }
    void SetFileSize(int, int) override { }
    int GetFileSize() override { return 0; }
    void SetHasRecvSize(int) override { }
    int GetHasRecvSize() override { return 0; }
    // The name is the only state this reader keeps; the other overrides return fixed values. The
    // copy test reads the name back from the copied request's new reader, so it has to be held
    // here.
    void SetFileName(const StringT& name) override { m_name = name; }
    StringT GetFileName() override { return m_name; }
    bool OpenFile() override { return true; }
    void CloseFile() override { }
    int GetInitFileSize() override { return 0; }

private:
    // Borrowed, not owned: the counter must outlive the reader, so the tests declare it outside
    // the block in which the request dies.
    int* m_destroyed;
    StringT m_name;
};

} // namespace

// Copy construction stays allowed and is tested below. A memberwise assignment would leave two
// requests holding one reader pointer, and both would free it.
static_assert(!std::is_copy_assignable<IQoHttp::Request>::value, "a request owns its reader");
static_assert(std::is_copy_assignable<IQoHttp::Response>::value, "a response is a plain value");

TEST(HttpRecords, RequestDefaults)
{
    IQoHttp::Request r;
    EXPECT_EQ("POST", r.strMethod);
    EXPECT_TRUE(r.bHttpNewVer);
    EXPECT_EQ("", r.strHost);
    EXPECT_EQ(80, r.usPort);
    EXPECT_EQ("/", r.strAction);
    EXPECT_TRUE(r.Header.empty() && r.Buffer.empty() && r.Cookie.empty());
    EXPECT_EQ(0, r.nErrorCode);
    EXPECT_EQ(0, r.ucRetry);
    EXPECT_EQ(0, r.objResponse.nStatusCode);
    EXPECT_FALSE(r.bDownloadFile);
    EXPECT_EQ(nullptr, r.pBufferReader);
    // A request that was never sent already reports success, so IsSucc alone cannot tell whether
    // an attempt was made.
    EXPECT_TRUE(r.IsSucc());
}

// Copying must not use up a number: if a gets 7, then b gets 8, the copy keeps 7 and next gets 9.
// The sums hold only while nothing else constructs a request in between.
TEST(HttpRecords, IdsFollowEachOtherAndACopyKeepsItsSource)
{
    IQoHttp::Request a;
    IQoHttp::Request b;
    EXPECT_EQ(a.uReqId + 1, b.uReqId);
    IQoHttp::Request copy(a);
    EXPECT_EQ(a.uReqId, copy.uReqId);
    IQoHttp::Request next;
    EXPECT_EQ(b.uReqId + 1, next.uReqId);
}

TEST(HttpRecords, CopyTakesEveryFieldAndAReaderOfItsOwn)
{
    LeakScope scope;
    int destroyed = 0;
    {
        IQoHttp::Request source;
        // The values differ from those RequestDefaults expects, such as GET for POST and 8080 for
        // 80, so a field the copy constructor leaves out shows up as its default.
        source.strMethod = "GET";
        source.bHttpNewVer = false;
        source.strHost = "h";
        source.usPort = 8080;
        source.strAction = "/x?y=1";
        source.strParam = "p";
        source.AddHeader("Range", "bytes=1-");
        source.AddBuffer("body");
        source.Cookie["sid"] = "1";
        source.nErrorCode = IQoHttp::ERR_TIMEOUT;
        source.nSocketErrno = 104;
        source.ucRetry = 3;
        source.nTimeReq = 12;
        source.objResponse.nStatusCode = 206;
        source.objResponse.Header["a"] = "b";
        source.bDownloadFile = true;
        // Allocated with QO_NEW because the request's destructor frees its reader through the
        // tracker.
        source.pBufferReader = QO_NEW(CountingReader, &destroyed);
        ASSERT_NE(nullptr, source.pBufferReader);
        source.pBufferReader->SetFileName("patch/a.bin");

        IQoHttp::Request copy(source);
        EXPECT_EQ("GET", copy.strMethod);
        EXPECT_FALSE(copy.bHttpNewVer);
        EXPECT_EQ("h", copy.strHost);
        EXPECT_EQ(8080, copy.usPort);
        EXPECT_EQ("/x?y=1", copy.strAction);
        EXPECT_EQ("p", copy.strParam);
        EXPECT_EQ(source.Header, copy.Header);
        EXPECT_EQ(source.Buffer, copy.Buffer);
        EXPECT_EQ(source.Cookie, copy.Cookie);
        EXPECT_EQ(IQoHttp::ERR_TIMEOUT, copy.nErrorCode);
        EXPECT_EQ(104, copy.nSocketErrno);
        EXPECT_EQ(3, copy.ucRetry);
        EXPECT_EQ(12, copy.nTimeReq);
        EXPECT_EQ(206, copy.objResponse.nStatusCode);
        EXPECT_EQ(source.objResponse.Header, copy.objResponse.Header);
        EXPECT_TRUE(copy.bDownloadFile);
        ASSERT_NE(nullptr, copy.pBufferReader);
        // A shared pointer would be freed twice, once by each request's destructor.
        EXPECT_NE(source.pBufferReader, copy.pBufferReader);
        EXPECT_EQ("patch/a.bin", copy.pBufferReader->GetFileName());
        // No service runs: the copy made its download file itself.
        EXPECT_EQ(1u, scope.LiveFrom("QoHttp/inc/IQoHttp"));
    }
    // Each request freed its own reader once.
    EXPECT_EQ(1, destroyed);
    // The counter above covers only the source's reader, since the copy's is of another class. The
    // empty list shows that the copy's was freed as well.
    EXPECT_TRUE(scope.LiveBlocks().empty());
}

TEST(HttpRecords, CopyWhileTheServiceRunsTakesItsReaderFromTheService)
{
    ASSERT_TRUE(IQoHttp::CreateInstance());
    {
        // The scope opens once the service exists, and the first count below is exactly 1, for the
        // source's reader alone. The block closes before ReleaseInstance, so both requests and
        // their readers are gone while the service still stands.
        LeakScope scope;
        IQoHttp::Request source;
        source.SetDownloadFile("patch/b.bin");
        EXPECT_EQ(1u, scope.LiveFrom("QoHttp/src/QoHttp"));
        IQoHttp::Request copy(source);
        ASSERT_NE(nullptr, copy.pBufferReader);
        EXPECT_NE(source.pBufferReader, copy.pBufferReader);
        EXPECT_EQ("patch/b.bin", copy.pBufferReader->GetFileName());
        // The allocating path shows who made a reader: the service's source file accounts for
        // both, the source's and the copy's, and the request header for none.
        EXPECT_EQ(2u, scope.LiveFrom("QoHttp/src/QoHttp"));
        EXPECT_EQ(0u, scope.LiveFrom("QoHttp/inc/IQoHttp"));
    }
    IQoHttp::ReleaseInstance();
    // No instance may stay behind: the tests that count one block under the request header rely on
    // the request making its own reader, which it does only while no service runs.
    EXPECT_EQ(nullptr, IQoHttp::GetInstance());
}

TEST(HttpRecords, SetDownloadFileReplacesAReaderWithAnAssertion)
{
    LeakScope scope;
    int destroyed = 0;
    {
        IQoHttp::Request r;
        r.pBufferReader = QO_NEW(CountingReader, &destroyed);
        ASSERT_NE(nullptr, r.pBufferReader);
        {
            // The leak scope reads the log through a capture of its own: none
            // of its calls inside this block.
            LogCapture log;
            // The assertion logs a line but does not stop the call, which goes on to free the old
            // reader and install a new one.
            r.SetDownloadFile("patch/c.bin");
            EXPECT_EQ(1u, CountLinesLike(log, AssertLine("NULL == pBufferReader", "QoHttp/inc/IQoHttp")));
        }
        // Checked while the request is still alive, so the old reader was freed by SetDownloadFile
        // itself and not by the destructor.
        EXPECT_EQ(1, destroyed);
        EXPECT_TRUE(r.bDownloadFile);
        ASSERT_NE(nullptr, r.pBufferReader);
        EXPECT_EQ("patch/c.bin", r.pBufferReader->GetFileName());
        // No service runs: the request made its download file itself.
        EXPECT_EQ(1u, scope.LiveFrom("QoHttp/inc/IQoHttp"));
    }
    EXPECT_TRUE(scope.LiveBlocks().empty());
}

TEST(HttpRecords, DestructorFreesTheReaderThroughTheTracker)
{
    LeakScope scope;
    int destroyed = 0;
    {
        IQoHttp::Request r;
        r.pBufferReader = QO_NEW(CountingReader, &destroyed);
        ASSERT_NE(nullptr, r.pBufferReader);
        // Shows that the tracker sees the reader at all; without this, the empty list at the end
        // would prove nothing.
        EXPECT_EQ(1u, scope.LiveBlocks().size());
    }
    EXPECT_EQ(1, destroyed);
    EXPECT_TRUE(scope.LiveBlocks().empty());
}

TEST(HttpRecords, AddHeaderKeepsTheFirstValueAndAddBufferReplaces)
{
    IQoHttp::Request r;
    r.AddHeader("X-A", "1");
    r.AddHeader("X-A", "2");
    r.AddHeader("x-a", "3");
    // The second X-A is dropped because that key is already present, while x-a is stored as a key
    // of its own: names are compared with case, so three calls leave two entries.
    EXPECT_EQ((IQoHttp::StringMap { { "X-A", "1" }, { "x-a", "3" } }), r.Header);
    r.AddBuffer("first body");
    // The length is given because a plain literal would end at the zero byte after a. All three
    // bytes must reach the buffer, so a body may hold binary data.
    r.AddBuffer(StringT("a\0b", 3));
    EXPECT_EQ(std::string("a\0b", 3), std::string(r.Buffer.begin(), r.Buffer.end()));
    // An empty body still replaces the previous one, so this clears the buffer instead of leaving
    // the three bytes in place.
    r.AddBuffer("");
    EXPECT_TRUE(r.Buffer.empty());
}

TEST(HttpRecords, ResetClearsTheAttemptAndKeepsTheRequest)
{
    IQoHttp::Request r;
    r.strHost = "h";
    r.AddHeader("Range", "bytes=0-");
    r.AddBuffer("x");
    r.ucRetry = 2;
    r.nErrorCode = IQoHttp::ERR_CONNECT;
    r.nSocketErrno = 111;
    r.nTimeReq = 5;
    r.objResponse.nStatusCode = 200;
    r.objResponse.Header["content-length"] = "1";
    r.objResponse.Buffer = { 'b' };
    r.objResponse.Cookie["c"] = "d";
    r.objResponse.nSendBytes = 10;
    r.objResponse.nRecvBytes = 20;
    // Confirms that the error code makes IsSucc false, so the true result after Reset comes from
    // the clearing.
    EXPECT_FALSE(r.IsSucc());

    r.Reset();
    EXPECT_TRUE(r.IsSucc());
    EXPECT_EQ(0, r.nSocketErrno);
    EXPECT_EQ(0, r.nTimeReq);
    EXPECT_EQ(0, r.objResponse.nStatusCode);
    EXPECT_TRUE(r.objResponse.Header.empty() && r.objResponse.Buffer.empty() && r.objResponse.Cookie.empty());
    EXPECT_EQ(0, r.objResponse.nSendBytes);
    EXPECT_EQ(0, r.objResponse.nRecvBytes);
    // What is needed to send the same request again survives: the host, the one header and the
    // one-byte body.
    EXPECT_EQ("h", r.strHost);
    EXPECT_EQ(1u, r.Header.size());
    EXPECT_EQ(1u, r.Buffer.size());
    // The retry count belongs to the request and not to a single attempt, so Reset leaves the 2
    // alone.
    EXPECT_EQ(2, r.ucRetry);
}

TEST(HttpRecords, ResponseCopiesByAssignment)
{
    IQoHttp::Response a;
    a.nStatusCode = 404;
    a.Buffer = { 'n', 'o' };
    IQoHttp::Response b;
    // Gives the target something the source lacks, so the test can tell replacing from merging:
    // after the assignment this cookie must be gone.
    b.Cookie["x"] = "y";
    b = a;
    EXPECT_EQ(404, b.nStatusCode);
    EXPECT_EQ(a.Buffer, b.Buffer);
    EXPECT_TRUE(b.Cookie.empty());
}

TEST(HttpRecords, DownloadInfoTakesTheTotalFirst)
{
    IQoHttp::DownloadInfo none;
    EXPECT_EQ(0, none.nRecvSize);
    EXPECT_EQ(0, none.nTotalSize);
    // Both arguments are integers, so swapping them would still compile. Unequal values reveal the
    // order: 1000 is the total and 100 the part received.
    IQoHttp::DownloadInfo info(1000, 100);
    EXPECT_EQ(1000, info.nTotalSize);
    EXPECT_EQ(100, info.nRecvSize);
}

TEST(HttpRecords, ErrorNames)
{
    // The position in the array is the numeric code, from ERR_SUCC at 0 to ERR_CONN_RESET at 10. A
    // new code needs its name at the matching place, since the loop indexes up to ERR_CONN_RESET.
    const char* names[]
        = { "ERR_SUCC", "ERR_CREATE_THREAD", "ERR_HEADER_FORMAT", "ERR_CREATE_SOCKET", "ERR_GETHOSTBYNAME",
              "ERR_CONNECT", "ERR_SEND", "ERR_RECV", "ERR_TIMEOUT", "ERR_DECODE", "ERR_CONN_RESET" };
    for (int code = 0; code <= IQoHttp::ERR_CONN_RESET; ++code)
        EXPECT_STREQ(names[code], IQoHttp::ErrorName(code)) << code;
    // Pins one number outright: the loop alone would still pass if the codes and the names were
    // reordered together.
    EXPECT_EQ(8, IQoHttp::ERR_TIMEOUT);
    // One past the last code and one below the first: both must give the fallback text instead of
    // indexing a name.
    EXPECT_STREQ("unknown result code", IQoHttp::ErrorName(11));
    EXPECT_STREQ("unknown result code", IQoHttp::ErrorName(-1));
}
