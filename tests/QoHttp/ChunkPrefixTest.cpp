// The resumable chunked decoder against the literal one: every prefix of each
// body, fed one byte at a time and in reads of several sizes, gives the same
// completion and the same bytes.
#include "QoHttpRequest.h"
#include "ReferenceChunkDecode.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

const std::string kHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
const int kHeaderLen = static_cast<int>(kHead.size()) - 4;

// Bodies chosen for the rules that make completion come and go: the last
// chunk's CR LF CR LF, bytes after it, size-0 lines inside the body, chunk
// extensions, sign and prefix forms strtol reads, sizes that never arrive.
const std::vector<std::string> kBodies = {
    "3\r\nabc\r\n0\r\n\r\n"s,
    "3\r\nabc\r\n0\r\n\r\nX\r\n0\r\n\r\n"s,
    "0\r\n\r\n0\r\n\r\n"s,
    "0\r\nab\r\n0\r\n\r\n"s,
    "5;ext=1\r\nhello\r\n0;last\r\n\r\n"s,
    "a\r\n0123456789\r\n10\r\n0123456789abcdef\r\n0\r\n\r\n"s,
    " +0x4\r\nwxyz\r\n-0\r\n\r\n"s,
    "3\r\nabcXY0\r\n\r\n"s,
    "3\r\nab\r\r\n\r\n\r\n0\r\n\r\n"s,
    "zz\r\n\r\n\r\n"s,
    "-1\r\nabc\r\n0\r\n\r\n"s,
    "7fffffffffffffffff\r\nabc\r\n0\r\n\r\n"s,
    "2\r\n\r\n\r\n0\r\n\r\n"s,
    "0\r\nTrailer: x\r\n\r\n"s,
    "3\r\na\0c\r\n0\r\n\r\n"s,
};

void CheckEveryPrefix(const std::string& body, size_t step)
{
    const std::string all = kHead + body;
    std::vector<char> raw(kHead.begin(), kHead.end());
    std::vector<char> out;
    HttpChunkState state;
    // The same reads into a buffer whose decoded chunks are dropped after
    // every read, as a response received into memory is.
    std::vector<char> kept(raw);
    std::vector<char> keptOut;
    HttpChunkState keptState;
    for (size_t next = kHead.size(); next < all.size();) {
        const size_t take = std::min(step, all.size() - next);
        raw.insert(raw.end(), all.begin() + next, all.begin() + next + take);
        kept.insert(kept.end(), all.begin() + next, all.begin() + next + take);
        next += take;
        std::vector<char> expected;
        const bool reference = ReferenceChunkDecode(raw, kHeaderLen, expected);
        EXPECT_EQ(reference, CQoHttpRequest::BodyChunkDecode(raw, kHeaderLen, out, state))
            << "read of " << step << ", " << raw.size() - kHead.size() << " body bytes of body " << body;
        EXPECT_EQ(expected, out) << raw.size() - kHead.size() << " body bytes of " << body;
        EXPECT_EQ(reference, CQoHttpRequest::BodyChunkDecode(kept, kHeaderLen, keptOut, keptState))
            << "compacted, read of " << step << ", " << raw.size() - kHead.size() << " body bytes of body "
            << body;
        EXPECT_EQ(expected, keptOut) << "compacted, " << raw.size() - kHead.size() << " body bytes of "
                                     << body;
        HttpChunkCompact(kept, keptState, 0);
        std::vector<char> fresh = { 'x' };
        EXPECT_EQ(reference, CQoHttpRequest::BodyChunkDecode(raw, kHeaderLen, fresh));
        EXPECT_EQ(expected, fresh);
    }
}

} // namespace

TEST(HttpChunkPrefix, EveryPrefixAgreesWithDecodingFromTheStart)
{
    for (const std::string& body : kBodies)
        for (size_t step : { 1, 2, 3, 7 })
            CheckEveryPrefix(body, step);
}

TEST(HttpChunkPrefix, RandomFramingAgreesWithDecodingFromTheStart)
{
    // Bodies over the few characters the framing reacts to, so that CR LF
    // pairs, size lines and final chunks meet in every arrangement.
    const char alphabet[] = { '0', '1', '2', '3', 'a', '-', ';', '\r', '\n', '\r', '\n', '0' };
    std::mt19937 random(20261225);
    for (int round = 0; round < 400; ++round) {
        std::string body;
        const size_t length = random() % 48;
        for (size_t i = 0; i < length; ++i)
            body += alphabet[random() % sizeof(alphabet)];
        if (round % 2 == 0)
            body += "0\r\n\r\n";
        CheckEveryPrefix(body, 1);
    }
}

TEST(HttpChunkPrefix, CompletionComesOnlyWhereTheFirstDecoderSaysSo)
{
    // "0\r\n\r" then "\n": complete; one byte more and it is not.
    std::vector<char> raw(kHead.begin(), kHead.end());
    const std::string body = "3\r\nabc\r\n0\r\n\r\nX";
    std::vector<bool> seen;
    std::vector<char> out;
    HttpChunkState state;
    for (char c : body) {
        raw.push_back(c);
        seen.push_back(CQoHttpRequest::BodyChunkDecode(raw, kHeaderLen, out, state));
    }
    std::vector<bool> expected(body.size(), false);
    expected[body.size() - 2] = true;
    EXPECT_EQ(expected, seen);
}

TEST(HttpChunkPrefix, ALongBodyInSmallReadsKeepsTheBytes)
{
    std::string body;
    std::string plain;
    for (int i = 0; i < 2000; ++i) {
        std::string piece(static_cast<size_t>(i % 37) + 1, static_cast<char>('a' + i % 26));
        char size[16];
        snprintf(size, sizeof(size), "%zx\r\n", piece.size());
        body += size + piece + "\r\n";
        plain += piece;
    }
    body += "0\r\n\r\n";
    std::vector<char> raw(kHead.begin(), kHead.end());
    std::vector<char> out;
    HttpChunkState state;
    bool complete = false;
    for (size_t i = 0; i < body.size(); i += 5) {
        raw.insert(raw.end(), body.begin() + i, body.begin() + std::min(body.size(), i + 5));
        complete = CQoHttpRequest::BodyChunkDecode(raw, kHeaderLen, out, state);
        if (raw.size() < kHead.size() + body.size()) {
            EXPECT_FALSE(complete) << i;
        }
    }
    EXPECT_TRUE(complete);
    EXPECT_EQ(plain, std::string(out.begin(), out.end()));
}

TEST(HttpChunkPrefix, ChangedOutputOrShorterBufferRestarts)
{
    const std::string all = kHead + "3\r\nabc\r\n0\r\n\r\n";
    std::vector<char> raw(all.begin(), all.end());
    std::vector<char> out;
    HttpChunkState state;
    EXPECT_TRUE(CQoHttpRequest::BodyChunkDecode(raw, kHeaderLen, out, state));
    out.push_back('!');
    EXPECT_TRUE(CQoHttpRequest::BodyChunkDecode(raw, kHeaderLen, out, state));
    EXPECT_EQ("abc", std::string(out.begin(), out.end()));
    raw.resize(kHead.size() + 6);
    EXPECT_FALSE(CQoHttpRequest::BodyChunkDecode(raw, kHeaderLen, out, state));
    EXPECT_EQ("", std::string(out.begin(), out.end()));
}
