// The request bytes as the server receives them, and the parsing of the
// response's header block.
#include "LogCapture.h"
#include "QoHttpRequest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<char> Bytes(const std::string& text)
{
    return std::vector<char>(text.begin(), text.end());
}

} // namespace

TEST(HttpBuildHeader, GetWithRangeHeader)
{
    IQoHttp::Request r;
    r.strMethod = "GET";
    r.strAction = "/a?b=1";
    r.strHost = "h";
    r.usPort = 8080;
    r.AddHeader("Range", "bytes=10-");
    // Old content that must not show up in the result: the builder replaces the string instead of
    // appending to it.
    StringT out = "left over";
    EXPECT_TRUE(CQoHttpRequest::BuildHttpHeader(out, r));
    // A request without a body still states a length of 0, and the Host line leaves out port 8080.
    EXPECT_EQ("GET /a?b=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\nRange: bytes=10-\r\n\r\n", out);
}

TEST(HttpBuildHeader, HeadersInNameOrderCookiesAndHttp10)
{
    IQoHttp::Request r;
    r.bHttpNewVer = false;
    r.strHost = "10.0.0.1";
    // Added in reverse, as are the cookies below, so that the expected text proves the output is
    // sorted by name and not by insertion.
    r.AddHeader("b-second", "2");
    r.AddHeader("A-first", "1");
    r.Cookie["b"] = "2";
    r.Cookie["a"] = "1";
    // The five bytes appear in the header only as Content-Length; the body itself is not part of
    // the built text.
    r.AddBuffer("hello");
    StringT out;
    CQoHttpRequest::BuildHttpHeader(out, r);
    // POST and "/" are the defaults of a request that sets neither method nor action. Each cookie
    // is followed by "; ", the last one included.
    EXPECT_EQ("POST / HTTP/1.0\r\nHost: 10.0.0.1\r\nContent-Length: 5\r\nA-first: 1\r\nb-second: 2\r\n"
              "Cookie: a=1; b=2; \r\n\r\n",
        out);
}

struct ParseCase {
    // Used as the suffix of the generated test name, so it must be unique and made of letters and
    // digits, without blanks.
    const char* name;
    std::string block;
    // False means that the status line was refused, and then the status stays 0 and both maps stay
    // empty. True does not promise any header: a lone Set-Cookie line leaves the header map empty.
    bool result;
    int status;
    IQoHttp::StringMap header;
    IQoHttp::StringMap cookie;
};

class HttpParseHeader : public ::testing::TestWithParam<ParseCase> { };

TEST_P(HttpParseHeader, StoresWhatTheRulesSay)
{
    const ParseCase& c = GetParam();
    IQoHttp::Request r;
    EXPECT_EQ(c.result, CQoHttpRequest::ParseHttpHeader(r, c.block));
    EXPECT_EQ(c.status, r.objResponse.nStatusCode);
    EXPECT_EQ(c.header, r.objResponse.Header);
    EXPECT_EQ(c.cookie, r.objResponse.Cookie);
}

// Header names and values are stored in lower case, and the first of several equal names wins,
// while a later cookie replaces an earlier one. A line without a colon, or with nothing at all
// after it, ends the parsing but keeps what was stored: "A: 1", "B:", "C: 3" gives only a. One
// blank after the colon is enough to go on with an empty value. Set-Cookie is matched by exact
// case and keeps the case of its value; written as "set-cookie" it becomes an ordinary header. A
// cookie needs a semicolon and exactly one equals sign before it.
INSTANTIATE_TEST_SUITE_P(Cases, HttpParseHeader,
    ::testing::Values(ParseCase { "Plain", "HTTP/1.1 200 OK\r\nContent-Length: 5", true, 200,
                          { { "content-length", "5" } }, {} },
        ParseCase { "NoReasonPhrase", "HTTP/1.1 200\r\nContent-Length: 5", false, 0, {}, {} },
        ParseCase { "TrailingBlankIsNoReason", "HTTP/1.1 200 \r\nA: b", false, 0, {}, {} },
        ParseCase { "ReasonWithBlanks", "HTTP/1.1 404 Not Found\r\nA: b", true, 404, { { "a", "b" } }, {} },
        ParseCase { "LowerCasedAndTrimmed",
            "HTTP/1.1 302 Found\r\nContent-Type: \t Text/HTML \r\n"
            "Location: http://H/Path",
            true, 302, { { "content-type", "text/html" }, { "location", "http://h/path" } }, {} },
        ParseCase { "FirstWins", "HTTP/1.1 200 OK\r\nX-A: one\r\nx-a: two\r\nX-A: three", true, 200,
            { { "x-a", "one" } }, {} },
        ParseCase {
            "ColonsInTheValue", "HTTP/1.1 200 OK\r\nHost:: a:b", true, 200, { { "host", "a:b" } }, {} },
        ParseCase { "EmptyLinesVanish", "\r\n\r\nHTTP/1.1 200 OK\n\nA: 1\r\r\nB: 2", true, 200,
            { { "a", "1" }, { "b", "2" } }, {} },
        ParseCase { "NothingAfterTheColonStops", "HTTP/1.1 200 OK\r\nA: 1\r\nB:\r\nC: 3", true, 200,
            { { "a", "1" } }, {} },
        ParseCase {
            "NoColonStops", "HTTP/1.1 200 OK\r\nA: 1\r\nbroken\r\nC: 3", true, 200, { { "a", "1" } }, {} },
        ParseCase { "BlankAfterTheColonIsAnEmptyValue", "HTTP/1.1 200 OK\r\nA: \r\nC: 3", true, 200,
            { { "a", "" }, { "c", "3" } }, {} },
        ParseCase { "SetCookieWithSemicolon", "HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc; path=/", true, 200, {},
            { { "sid", "abc" } } },
        ParseCase {
            "SetCookieWithoutSemicolon", "HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc", true, 200, {}, {} },
        ParseCase { "LaterCookieReplaces", "HTTP/1.1 200 OK\r\nSet-Cookie: a=1;\r\nSet-Cookie: a=2; x", true,
            200, {}, { { "a", "2" } } },
        ParseCase { "CookieNeedsOneEquals", "HTTP/1.1 200 OK\r\nSet-Cookie: a=1=2;\r\nSet-Cookie: b;", true,
            200, {}, {} },
        ParseCase { "SetCookieCaseAsWritten", "HTTP/1.1 200 OK\r\nset-cookie: Sid=ABC; path=/", true, 200,
            { { "set-cookie", "sid=abc; path=/" } }, {} },
        ParseCase { "StatusIsAtoi", "HTTP/1.1 20x6 OK", true, 20, {}, {} },
        ParseCase { "OnlyLineBreaks", "\r\n\r\n", false, 0, {}, {} }),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Kept apart from the table because an empty block must also leave exactly one line in the log.
TEST(HttpParseHeaderEmpty, WritesTheCheckLine)
{
    LogCapture log;
    IQoHttp::Request r;
    EXPECT_FALSE(CQoHttpRequest::ParseHttpHeader(r, ""));
    ASSERT_EQ(1u, log.Lines().size());
    // Position 0 means that the line starts with this text; whatever follows the comma is left
    // open.
    EXPECT_EQ(0u, log.Lines()[0].find("*IF_NOT(!strHeader.empty())* in QoHttp/src/QoHttpRequest, "))
        << log.Lines()[0];
}

TEST(HttpHeaderCollecter, FindsTheBlockAcrossReads)
{
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    // This is 34 here, so the block is complete from the 38th byte on and the last three of the 40
    // rounds must answer true.
    const int end = static_cast<int>(response.find("\r\n\r\n"));
    IQoHttp::Request resumed;
    CQoHttpRequest::RecvState state;
    std::vector<char> raw;
    // Once the map is filled the collector answers at once and leaves the
    // length as the caller keeps it.
    int resumedLen = -1;
    for (size_t n = 1; n <= response.size(); ++n) {
        raw.push_back(response[n - 1]);
        // A new request has an empty map, so this call has to search the bytes from the start each
        // round, while the resumed one relies on its state. Both must agree at every length.
        IQoHttp::Request fresh;
        int freshLen = -1;
        const bool complete = static_cast<int>(n) >= end + 4;
        EXPECT_EQ(complete, CQoHttpRequest::ResponseHeaderCollecter(raw, fresh, freshLen)) << n;
        EXPECT_EQ(complete, CQoHttpRequest::ResponseHeaderCollecter(raw, resumed, resumedLen, state)) << n;
        if (complete) {
            EXPECT_EQ(end, freshLen);
            // Not reset between rounds, so in the last two this is still the value stored when the
            // block was first found.
            EXPECT_EQ(end, resumedLen);
            EXPECT_EQ("2", resumed.objResponse.Header["content-length"]);
        }
    }
}

TEST(HttpHeaderCollecter, AFilledHeaderMapAnswersAtOnce)
{
    IQoHttp::Request r;
    r.objResponse.Header["a"] = "b";
    // A marker value: the bytes hold no block, so true can come only from the filled map, and the
    // length must stay untouched.
    int len = 7;
    EXPECT_TRUE(CQoHttpRequest::ResponseHeaderCollecter(Bytes("no block yet"), r, len));
    EXPECT_EQ(7, len);
}

TEST(HttpHeaderCollecter, ABlockWithoutHeadersStaysUnparsedButFound)
{
    IQoHttp::Request r;
    CQoHttpRequest::RecvState state;
    int len = 0;
    // Without a reason phrase the status line is refused and the map stays empty, yet the
    // collector reports the block as found, ending after 12 characters.
    std::vector<char> raw = Bytes("HTTP/1.1 200\r\n\r\n");
    EXPECT_TRUE(CQoHttpRequest::ResponseHeaderCollecter(raw, r, len, state));
    EXPECT_EQ(12, len);
    EXPECT_TRUE(r.objResponse.Header.empty());
    raw.push_back('x');
    // The map is still empty, so the early answer does not apply and the length has to be written
    // again, unlike with a filled map.
    len = 0;
    EXPECT_TRUE(CQoHttpRequest::ResponseHeaderCollecter(raw, r, len, state));
    EXPECT_EQ(12, len);
}

TEST(HttpGetHeaderValue, ExactLookup)
{
    IQoHttp::StringMap header { { "content-length", "5" } };
    StringT value = "unchanged";
    // The lookup does not fold case, while the parser stores names in lower case, so callers must
    // ask in lower case. A miss leaves the caller's value as it was.
    EXPECT_FALSE(CQoHttpRequest::GetHeaderValue(header, "Content-Length", value));
    EXPECT_EQ("unchanged", value);
    EXPECT_TRUE(CQoHttpRequest::GetHeaderValue(header, "content-length", value));
    EXPECT_EQ("5", value);
}
