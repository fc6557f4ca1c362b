// When a response's body is complete: exact Content-Length, chunked framing,
// the connection rule, and sizes that do not fit.
#include "QoHttpRequest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The response as received so far, with its header block already parsed,
// the way the transaction calls the collector after each read.
struct Received {
    IQoHttp::Request request;
    std::vector<char> raw;
    // Offset at which the header's closing CR LF CR LF begins, so the body starts four bytes
    // further on.
    int nHeaderLen = 0;
    // Carried from the header parse through each Add, because the collectors resume from it
    // instead of starting over.
    CQoHttpRequest::RecvState state;

    explicit Received(const std::string& head)
    {
        raw.assign(head.begin(), head.end());
        // A fatal ASSERT returns from the function, which a constructor does not allow, so this
        // has to be an EXPECT. The head must therefore end in its blank line, or later checks run
        // on an unparsed response.
        EXPECT_TRUE(CQoHttpRequest::ResponseHeaderCollecter(raw, request, nHeaderLen, state));
    }
    bool Add(const std::string& bytes, bool closed = false)
    {
        raw.insert(raw.end(), bytes.begin(), bytes.end());
        return CQoHttpRequest::ResponseBufferCollecter(raw, closed, request, nHeaderLen, state);
    }
    std::string Body() const
    {
        const std::vector<char>& b = request.objResponse.Buffer;
        return std::string(b.begin(), b.end());
    }
};

const std::string kLength5 = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
const std::string kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

} // namespace

TEST(HttpBodyCollecter, ContentLengthExactlyMet)
{
    Received r(kLength5);
    EXPECT_FALSE(r.Add("hel"));
    EXPECT_TRUE(r.Add("lo"));
    EXPECT_EQ("hello", r.Body());
}

TEST(HttpBodyCollecter, ContentLengthOvershotNeverCompletes)
{
    Received r(kLength5);
    // Six bytes arrive in one read and step over the five announced. Completion asks for equality,
    // so further bytes only move the count away from it.
    EXPECT_FALSE(r.Add("hello!"));
    EXPECT_FALSE(r.Add("more"));
    EXPECT_EQ("", r.Body());
}

TEST(HttpBodyCollecter, ContentLengthZeroCompletesWithTheHeader)
{
    Received r("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
    // No body byte arrives, and 0 received equals 0 announced.
    EXPECT_TRUE(r.Add(""));
    EXPECT_EQ("", r.Body());
}

TEST(HttpBodyCollecter, LengthsThatDoNotFitNeverMatch)
{
    // 2^32 + 5 must not pass for 5, nor a negative or huge value for anything.
    for (const char* length : { "4294967301", "-5", "99999999999999999999999", "garbage" }) {
        Received r(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + length + "\r\n\r\n");
        EXPECT_FALSE(r.Add("hello")) << length;
    }
    // A garbage length reads as 0, as atoi would: only an empty body matches.
    Received empty("HTTP/1.1 200 OK\r\nContent-Length: garbage\r\n\r\n");
    EXPECT_TRUE(empty.Add(""));
}

TEST(HttpBodyCollecter, ChunkedInOneRead)
{
    Received r(kChunked);
    EXPECT_TRUE(r.Add("3\r\nabc\r\n0\r\n\r\n"));
    EXPECT_EQ("abc", r.Body());
}

TEST(HttpBodyCollecter, ChunkedByteByByteCompletesAtTheFinalCrLf)
{
    const std::string body = "3\r\nabc\r\n0\r\n\r\n";
    Received r(kChunked);
    // The body is 13 bytes long, so the answer must be false for i = 0 to 11 and true at i = 12,
    // the last LF.
    for (size_t i = 0; i < body.size(); ++i)
        EXPECT_EQ(i + 1 == body.size(), r.Add(body.substr(i, 1))) << i;
    EXPECT_EQ("abc", r.Body());
}

TEST(HttpBodyCollecter, ChunkedWinsOverContentLength)
{
    // The framed body is 13 bytes, one short of the 14 announced, so going by the length would
    // answer false. The capital C checks that the coding is recognised whatever its case.
    Received r("HTTP/1.1 200 OK\r\nContent-Length: 14\r\nTransfer-Encoding: Chunked\r\n\r\n");
    EXPECT_TRUE(r.Add("3\r\nabc\r\n0\r\n\r\n"));
    EXPECT_EQ("abc", r.Body());
}

TEST(HttpBodyCollecter, OtherEncodingSkipsTheLengthForTheConnectionRule)
{
    // The length of 2 would fit "ab" exactly, so the false answers show that a Transfer-Encoding
    // other than chunked also sets Content-Length aside.
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 2\r\n";
    Received open(head + "\r\n");
    EXPECT_FALSE(open.Add("ab"));
    EXPECT_FALSE(open.Add("", true));
    Received closing(head + "Connection: Close\r\n\r\n");
    EXPECT_FALSE(closing.Add("ab"));
    EXPECT_TRUE(closing.Add("c", true));
    EXPECT_EQ("abc", closing.Body());
}

TEST(HttpBodyCollecter, ConnectionRuleNeedsCloseAndAClosedConnection)
{
    Received keep("HTTP/1.1 200 OK\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_FALSE(keep.Add("abc", true));
    Received none("HTTP/1.1 200 OK\r\n\r\n");
    // The block has no header lines, so this unrelated entry gives a filled map that still lacks a
    // connection key.
    none.request.objResponse.Header["x"] = "y";
    EXPECT_FALSE(none.Add("abc", true));
    // Three bytes do not meet the length of 9, yet the closed connection together with "close"
    // completes the body as it stands.
    Received mismatch("HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(mismatch.Add("abc", true));
    EXPECT_EQ("abc", mismatch.Body());
}

TEST(HttpBodyCollecter, ChunkSizesThatDoNotFitWaitWithoutReadingOn)
{
    // A negative size, the largest and smallest signed 64-bit values, and one too wide for 64
    // bits. Adding an offset to 7fffffffffffffff would overflow.
    for (const char* line : { "-1", "7fffffffffffffff", "ffffffffffffffffffffffff", "-8000000000000000" }) {
        Received r(kChunked);
        EXPECT_FALSE(r.Add(std::string(line) + "\r\nabc\r\n0\r\n\r\n")) << line;
        EXPECT_FALSE(r.Add(std::string(100, 'x'))) << line;
        EXPECT_EQ("", r.Body()) << line;
    }
}

TEST(HttpBodyCollecter, AHeaderLengthOutsideTheBytesAnswersFalse)
{
    IQoHttp::Request request;
    // With this header and a closed connection the body would otherwise count as complete, so
    // false has to come from the header length.
    request.objResponse.Header["connection"] = "close";
    std::vector<char> raw = { 'a', 'b', 'c' };
    // Even 0 is outside: the body would start at 0 + 4, past the three bytes held.
    for (int len : { -1, 0, 1000 })
        EXPECT_FALSE(CQoHttpRequest::ResponseBufferCollecter(raw, true, request, len)) << len;
    // The old byte shows that the decoder empties its output even when it fails.
    std::vector<char> out = { 'x' };
    EXPECT_FALSE(CQoHttpRequest::BodyChunkDecode(raw, 0, out));
    EXPECT_TRUE(out.empty());
}
