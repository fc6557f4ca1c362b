// The channel's stream units without sockets: the packet-size function over
// buffers as the socket hands them, the receive checks over units as it cuts
// them, and the frame built for a message.
#include "GameNet/NetMgr.h"
#include "IQoNetwork.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string Be32(uint32_t value)
{
    return { static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
        static_cast<char>(value) };
}

const std::string kId = "\xff\xff\xff\xff";

// A frame as the game server writes it; `hash` replaces the right one.
std::string Frame(const std::string& payload)
{
    uint32_t h = 0;
    for (char c : payload)
        h = (h << 7) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return kId + Be32(static_cast<uint32_t>(payload.size() + 4)) + payload + Be32(h);
}

std::vector<char> Bytes(const std::string& text)
{
    return std::vector<char>(text.begin(), text.end());
}

int SizeOf(const std::string& buffer, size_t& nScanned)
{
    return CNetMgr::SizeOfPackage(buffer.data(), buffer.size(), nScanned);
}

int SizeOf(const std::string& buffer)
{
    size_t nScanned = 0;
    return SizeOf(buffer, nScanned);
}

// The network's limit for one test.
class UnitLimit {
public:
    explicit UnitLimit(size_t nBytes)
        : m_nSaved(IQoNetwork::GetMaxUnitLength())
    {
        IQoNetwork::SetMaxUnitLength(nBytes);
    }
    ~UnitLimit() { IQoNetwork::SetMaxUnitLength(m_nSaved); }

private:
    size_t m_nSaved;
};

TEST(NetMgrPacketSize, FramesAndTextsAtTheirLengths)
{
    const struct {
        const char* szName;
        std::string buffer;
        int nSize;
    } cases[] = {
        { "nothing", "", 0 },
        { "three id bytes", "\xff\xff\xff", 0 },
        { "a short text waits for four bytes", std::string("a\0", 2), 0 },
        { "id without size", kId, 0 },
        { "id and three size bytes", kId + std::string(3, '\0'), 0 },
        { "size field alone", kId + Be32(7), 15 },
        { "frame of abc", Frame("abc"), 15 },
        { "frame with the next behind it", Frame("abc") + Frame("de"), 15 },
        { "empty frame", kId + Be32(4), 12 },
        { "size 0", kId + Be32(0), 8 },
        { "size 3", kId + Be32(3), 11 },
        { "text", std::string("ping\0rest", 9), 5 },
        { "zero byte first", std::string("\0abc", 4), 1 },
        { "text of FF bytes", std::string("\xff\xff\xff\0", 4), 4 },
        { "text without its zero", "abcdef", 0 },
        // Above the 16 MiB default.
        { "size 0x7FFFFFF8", kId + Be32(0x7FFFFFF8u), -1 },
        { "size 16 MiB - 8", kId + Be32((16u << 20) - 8), 16 << 20 },
        { "size 16 MiB - 7", kId + Be32((16u << 20) - 7), -1 },
        // size + 8 wraps in 32 bits.
        { "size 0xFFFFFFF8", kId + Be32(0xFFFFFFF8u), -1 },
        { "size 0xFFFFFFFF", kId + Be32(0xFFFFFFFFu), -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.nSize, SizeOf(c.buffer)) << c.szName;
}

TEST(NetMgrPacketSize, UnitsLongerThanTheLimitAnswerNegative)
{
    const UnitLimit limit(100);
    EXPECT_EQ(100, SizeOf(kId + Be32(92)));
    EXPECT_EQ(-1, SizeOf(kId + Be32(93)));
    // A text of 100 bytes with its zero fits; 99 bytes without one wait.
    EXPECT_EQ(100, SizeOf(std::string(99, 'a') + std::string(1, '\0')));
    EXPECT_EQ(0, SizeOf(std::string(99, 'a')));
    // Without a zero in the first 100 bytes the text cannot fit.
    EXPECT_EQ(-1, SizeOf(std::string(100, 'a')));
    EXPECT_EQ(-1, SizeOf(std::string(100, 'a') + std::string(1, '\0')));
}

// With no limit from the network the int result still bounds a unit: from
// 0x80000000 on, size + 8 would read as negative in 32 bits.
TEST(NetMgrPacketSize, WithoutALimitTheResultStaysAnInt)
{
    const UnitLimit limit(SIZE_MAX);
    EXPECT_EQ(INT_MAX, SizeOf(kId + Be32(0x7FFFFFF7u)));
    EXPECT_EQ(-1, SizeOf(kId + Be32(0x7FFFFFF8u)));
    EXPECT_EQ(-1, SizeOf(kId + Be32(0xFFFFFFF7u)));
}

// A text arriving in pieces is searched once: each call starts where the last
// one stopped (a zero before `nScanned` is not looked at again), and frames
// leave the position alone.
TEST(NetMgrPacketSize, TheZeroByteSearchResumesWhereItStopped)
{
    size_t nScanned = 0;
    EXPECT_EQ(0, SizeOf("abcd", nScanned));
    EXPECT_EQ(4u, nScanned);
    EXPECT_EQ(0, SizeOf("abcdefg", nScanned));
    EXPECT_EQ(7u, nScanned);
    EXPECT_EQ(9, SizeOf(std::string("abcdefgh\0ij", 11), nScanned));

    nScanned = 3;
    EXPECT_EQ(0, SizeOf(std::string("a\0cdef", 6), nScanned));
    EXPECT_EQ(6u, nScanned);
    // A position past the buffer (the socket cut it meanwhile) is clamped.
    nScanned = 50;
    EXPECT_EQ(0, SizeOf("abcd", nScanned));
    EXPECT_EQ(4u, nScanned);

    nScanned = 2;
    EXPECT_EQ(15, SizeOf(Frame("abc"), nScanned));
    EXPECT_EQ(2u, nScanned);
}

TEST(NetMgrReceiveChecks, EachDamagedFrameFailsItsCheck)
{
    std::string badHash = Frame("abc");
    badHash.back() = static_cast<char>(badHash.back() ^ 1);
    const struct {
        const char* szName;
        std::string unit;
        const char* szCheck;
    } cases[] = {
        { "three bytes", "\xff\xff\xff", "sizeof(PACKET_ID) <= rBuffer.size()" },
        { "nothing", "", "sizeof(PACKET_ID) <= rBuffer.size()" },
        { "id alone", kId, "sizeof(PACKET_ID) + sizeof(HEAD_SIZE_TYPE) <= rBuffer.size()" },
        { "id and three bytes", kId + "abc", "sizeof(PACKET_ID) + sizeof(HEAD_SIZE_TYPE) <= rBuffer.size()" },
        { "unit longer than its size", Frame("abc") + "x",
            "size + sizeof(PACKET_ID) + sizeof(HASH_RET_TYPE) == rBuffer.size()" },
        { "unit shorter than its size", Frame("abc").substr(0, 14),
            "size + sizeof(PACKET_ID) + sizeof(HASH_RET_TYPE) == rBuffer.size()" },
        { "size that wraps a 32-bit sum", kId + Be32(0xFFFFFFF8u),
            "size + sizeof(PACKET_ID) + sizeof(HASH_RET_TYPE) == rBuffer.size()" },
        { "size 0", kId + Be32(0), "!data.empty()" },
        { "size 1", kId + Be32(1) + "h", "!data.empty()" },
        { "size 2", kId + Be32(2) + "hh", "!data.empty()" },
        { "size 3", kId + Be32(3) + "hhh", "!data.empty()" },
        { "size 4", Frame(""), "!data.empty()" },
        { "wrong hash", badHash, "hash == BPHash(data)" },
    };
    for (const auto& c : cases) {
        StringT data = "kept";
        const CNetMgr::UnitCheck check = CNetMgr::CheckUnit(Bytes(c.unit), data);
        EXPECT_EQ(CNetMgr::UnitCheck::DROPPED, check.eKind) << c.szName;
        EXPECT_STREQ(c.szCheck, check.szCheck) << c.szName;
        EXPECT_LT(0, check.nLine) << c.szName;
        EXPECT_EQ("kept", data) << c.szName;
    }
}

TEST(NetMgrReceiveChecks, TextsPassSilentlyAndFramesGiveTheirPayload)
{
    StringT data = "kept";
    CNetMgr::UnitCheck check = CNetMgr::CheckUnit(Bytes(std::string("ping\0", 5)), data);
    EXPECT_EQ(CNetMgr::UnitCheck::TEXT, check.eKind);
    EXPECT_EQ(nullptr, check.szCheck);
    EXPECT_EQ("kept", data);

    const std::string payload("\0a\x7f\x80\xff\0", 6);
    check = CNetMgr::CheckUnit(Bytes(Frame(payload)), data);
    EXPECT_EQ(CNetMgr::UnitCheck::FRAME, check.eKind);
    EXPECT_EQ(nullptr, check.szCheck);
    EXPECT_EQ(payload, data);
}

TEST(NetMgrFrame, TheFrameOfAMessage)
{
    std::vector<char> frame;
    ASSERT_TRUE(CNetMgr::BuildFrame("abc", frame));
    EXPECT_EQ(Bytes(std::string("\xff\xff\xff\xff\x00\x00\x00\x07"
                                "abc\x00\x18\x71\x63",
                  15)),
        frame);
    const std::vector<char> empty = Bytes(std::string("\xff\xff\xff\xff\0\0\0\x04\0\0\0\0", 12));
    ASSERT_TRUE(CNetMgr::BuildFrame("", frame));
    EXPECT_EQ(empty, frame);
}

// What the channel sends, the channel's own receive side takes whole: one
// unit, the payload byte for byte, high bytes hashed as signed.
TEST(NetMgrFrame, AFrameBuiltIsCutAndVerifiedWhole)
{
    std::string payload;
    for (int i = 0; i < 256; ++i)
        payload += static_cast<char>(i);
    std::vector<char> frame;
    ASSERT_TRUE(CNetMgr::BuildFrame(payload, frame));
    EXPECT_EQ(Bytes(Frame(payload)), frame);
    size_t nScanned = 0;
    EXPECT_EQ(
        static_cast<int>(payload.size() + 12), CNetMgr::SizeOfPackage(frame.data(), frame.size(), nScanned));
    StringT data;
    EXPECT_EQ(CNetMgr::UnitCheck::FRAME, CNetMgr::CheckUnit(frame, data).eKind);
    EXPECT_EQ(payload, data);
}

} // namespace
