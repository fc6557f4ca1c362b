// Reading, seeking and closing through handles, loose and packaged alike.
#include "FileAccessFixture.h"
#include "LeakScope.h"
#include "QoFileAccess.h"
#include "QoFpCommon.h"

#include <string>

namespace {

// The letters repeat after 26 bytes, so byte 55 is 'D' (55 % 26 is 3).
std::string Sixty()
{
    std::string bytes;
    for (int n = 0; n < 60; ++n)
        bytes.push_back(static_cast<char>('A' + n % 26));
    return bytes;
}

// 64 KiB in which no two nearby pieces are alike.
std::string Big()
{
    // n * 7 alone would repeat its low byte every 256 steps. Adding n / 251 shifts each round:
    // byte 0 is 0, byte 256 is 1 (1792 + 1, cut to eight bits).
    std::string bytes;
    for (int n = 0; n < 0x10000; ++n)
        bytes.push_back(static_cast<char>(n * 7 + n / 251));
    return bytes;
}

// Mounts one package with two sound entries and a damaged one, and puts one loose file beside it.
// The loose file and ui/sixty.bin hold the same 60 bytes, so differences between the tests come
// from the kind of handle and not from the data.
class HandleTest : public FileAccessTest {
protected:
    void SetUp() override
    {
        // Overriding SetUp replaces the base version, so it has to be called by hand, and before
        // Mount and WriteLoose are used.
        FileAccessTest::SetUp();
        // The entry for ui/past.bin starts at 131072, while the whole package is 65656 bytes:
        // header 12, data 65596, index 48.
        Mount({ { "ui.pak",
            PackBuilder()
                .Add("ui/sixty.bin", Sixty())
                .Add("ui/big.bin", Big())
                .AddEntry(CQoFpCommon::FileNameToId("ui/past.bin"), 0x20000, 4096) } });
        WriteLoose(m_patch, "ui/loose.bin", Sixty());
    }

    // Returns null when the open fails, after recording the failure. ASSERT cannot be used here
    // because it needs a function returning void, so tests check the handle themselves. The caller
    // closes it.
    void* Open(const char* path)
    {
        void* handle = nullptr;
        EXPECT_EQ(QoFOpen(path, handle), QOR_OK) << path;
        return handle;
    }
};

TEST_F(HandleTest, PackagedReadIsAllOrNothing)
{
    void* h = Open("ui/sixty.bin");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(QoFGetLen(h), 60);
    char buffer[128] = {};
    // 100 bytes are asked for and 60 are there: the read fails as a whole and the position stays
    // at 0, so a smaller read can follow.
    EXPECT_EQ(QoFRead(buffer, 1, 100, h), -1);
    EXPECT_EQ(QoFTell(h), 0);
    EXPECT_EQ(QoFIsEof(h), 0);
    // The result counts items, not bytes: 2 items of 20 move the position by 40.
    EXPECT_EQ(QoFRead(buffer, 20, 2, h), 2);
    EXPECT_EQ(QoFTell(h), 40);
    // 3 items of 8 need 24 bytes and 20 are left. Not even the two items that would fit are
    // delivered. The next read takes exactly 20.
    EXPECT_EQ(QoFRead(buffer + 40, 8, 3, h), -1);
    EXPECT_EQ(QoFRead(buffer + 40, 5, 4, h), 4);
    EXPECT_EQ(std::string(buffer, 60), Sixty());
    // A packaged handle reports the end as soon as the position reaches it. A loose one does so
    // only after a read comes up short.
    EXPECT_EQ(QoFIsEof(h), 1);
    EXPECT_EQ(QoFRead(buffer, 1, 1, h), -1);
    // Asking for nothing succeeds even at the end.
    EXPECT_EQ(QoFRead(buffer, 1, 0, h), 0);
    EXPECT_EQ(QoFClose(h), 0);
}

// Small pieces come through the package's stream, whole entries and large
// pieces are read in place: taken in turns, each still gets its own bytes.
TEST_F(HandleTest, SmallPiecesLargePiecesAndDumpsInTurn)
{
    const std::string big = Big();
    void* h = Open("ui/big.bin");
    ASSERT_NE(h, nullptr);
    std::string got(big.size(), '\0');
    size_t at = 0;
    // The pieces add up to 9119 bytes, which leaves 56417 for the last read.
    for (const unsigned piece : { 10u, 5000u, 10u, 4096u, 3u }) {
        ASSERT_EQ(QoFRead(&got[at], 1, piece, h), static_cast<int>(piece));
        // Reads another entry of the same package between two pieces, so a handle that relied on
        // where the last read left the package's stream would go wrong.
        EXPECT_EQ(QoFReadAll("ui/sixty.bin"), Sixty());
        at += piece;
    }
    ASSERT_EQ(
        QoFRead(&got[at], 1, static_cast<unsigned>(big.size() - at), h), static_cast<int>(big.size() - at));
    EXPECT_EQ(got, big);
    EXPECT_EQ(QoFReadAll("ui/big.bin"), big);
    EXPECT_EQ(QoFClose(h), 0);
}

TEST_F(HandleTest, ItemCountTimesSizeDoesNotWrap)
{
    // 0x10000 * 0x10001 bytes is 0x10000 in 32-bit arithmetic (exactly the
    // file), 0x20000 * 0x8000 is 0, 3 * 0x55555556 is 2. From a loose file a
    // 64-bit process reads what there is (60 bytes); in a 32-bit one no
    // buffer can hold a request of 2^32 bytes or more, so nothing is read
    // (cut to 32 bits, the last would read 2 bytes and report no item).
    const bool narrow = sizeof(size_t) == 4;
    // A count of 0x80000000 is refused for both kinds of handle, since that many items would not
    // fit the int result.
    const struct {
        const char* path;
        unsigned size;
        unsigned count;
        int result;
        long position; // afterwards
    } cases[] = {
        { "ui/big.bin", 0x10000, 0x10001, -1, 0 },
        { "ui/big.bin", 0x20000, 0x8000, -1, 0 },
        { "ui/big.bin", 0x10000, 1, 1, 0x10000 },
        { "ui/big.bin", 1, 0x80000000u, -1, 0 },
        { "ui/loose.bin", 0x10000, 0x10001, narrow ? -1 : 0, narrow ? 0 : 60 },
        { "ui/loose.bin", 1, 0x80000000u, -1, 0 },
        { "ui/loose.bin", 3, 0x55555556u, narrow ? -1 : 20, narrow ? 0 : 60 },
    };
    // Holds the largest read that can succeed, 0x10000 bytes. The larger requests are either
    // refused or limited by the 60 bytes of the loose file.
    std::string buffer(0x10000, '\0');
    for (const auto& c : cases) {
        // A fresh handle for each case, so the positions count from 0.
        void* h = Open(c.path);
        EXPECT_EQ(QoFRead(&buffer[0], c.size, c.count, h), c.result)
            << c.path << " " << c.size << " x " << c.count;
        EXPECT_EQ(QoFTell(h), c.position) << c.path << " " << c.size << " x " << c.count;
        QoFClose(h);
    }
}

TEST_F(HandleTest, LooseReadGivesWhatRemainsThenZero)
{
    void* h = Open("ui/loose.bin");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(QoFGetLen(h), 60);
    char buffer[128] = {};
    EXPECT_EQ(QoFRead(buffer, 1, 40, h), 40);
    EXPECT_EQ(QoFIsEof(h), 0);
    // Unlike a packaged read, a request for more than remains delivers the rest: 20 of 100.
    EXPECT_EQ(QoFRead(buffer + 40, 1, 100, h), 20);
    EXPECT_EQ(std::string(buffer, 60), Sixty());
    EXPECT_EQ(QoFIsEof(h), 1);
    EXPECT_EQ(QoFRead(buffer, 1, 100, h), 0);
    QoFClose(h);

    // Reading exactly what remains does not meet the end yet.
    h = Open("ui/loose.bin");
    EXPECT_EQ(QoFRead(buffer, 1, 60, h), 60);
    EXPECT_EQ(QoFIsEof(h), 0);
    EXPECT_EQ(QoFRead(buffer, 1, 1, h), 0);
    EXPECT_EQ(QoFIsEof(h), 1);
    // Whole items only: 7 of 8 bytes, the last 4 bytes are consumed but not counted.
    EXPECT_EQ(QoFSeek(h, 0, QOSEEK_SET), 1);
    // 7 items of 8 take 56 of the 60 bytes.
    EXPECT_EQ(QoFRead(buffer, 8, 10, h), 7);
    EXPECT_EQ(QoFTell(h), 60);
    QoFClose(h);
}

TEST_F(HandleTest, PackagedSeekMayPassTheEndAndThenSticks)
{
    void* h = Open("ui/sixty.bin");
    // The steps build on each other through one handle. An unknown mode (3) succeeds without
    // moving. Once at 70, past the 60 bytes, even a seek back to the start is refused and the
    // position stays.
    const struct {
        long offset;
        int mode;
        int result;
        long position;
    } steps[] = {
        { 10, QOSEEK_SET, 1, 10 },
        { 5, QOSEEK_CUR, 1, 15 },
        { -5, QOSEEK_CUR, 1, 10 },
        { -10, QOSEEK_END, 1, 50 },
        { 7, 3, 1, 50 },
        { 0, QOSEEK_END, 1, 60 },
        { 10, QOSEEK_END, 1, 70 },
        { 0, QOSEEK_SET, 0, 70 },
        { -70, QOSEEK_CUR, 0, 70 },
    };
    for (const auto& step : steps) {
        EXPECT_EQ(QoFSeek(h, step.offset, static_cast<QOSEEKMODE>(step.mode)), step.result)
            << step.offset << " mode " << step.mode;
        EXPECT_EQ(QoFTell(h), step.position) << step.offset << " mode " << step.mode;
    }
    char buffer[8];
    EXPECT_EQ(QoFRead(buffer, 1, 1, h), -1);
    // Past the end is not at the end: at 70 the handle does not report end of file, so a loop that
    // waits for it would not stop.
    EXPECT_EQ(QoFIsEof(h), 0);
    QoFClose(h);
}

TEST_F(HandleTest, LooseSeekIsTheStreams)
{
    void* h = Open("ui/loose.bin");
    EXPECT_EQ(QoFSeek(h, -10, QOSEEK_END), 1);
    EXPECT_EQ(QoFTell(h), 50);
    EXPECT_EQ(QoFSeek(h, 5, QOSEEK_CUR), 1);
    EXPECT_EQ(QoFTell(h), 55);
    EXPECT_EQ(QoFSeek(h, -100, QOSEEK_SET), 0);
    // The unknown mode that a packaged handle accepts is refused here, and the position is kept.
    EXPECT_EQ(QoFSeek(h, 0, static_cast<QOSEEKMODE>(3)), 0);
    EXPECT_EQ(QoFTell(h), 55);
    char c = 0;
    EXPECT_EQ(QoFRead(&c, 1, 1, h), 1);
    EXPECT_EQ(c, Sixty()[55]);
    QoFClose(h);
}

TEST_F(HandleTest, DamagedEntryOpensButNeverReads)
{
    void* h = Open("ui/past.bin");
    ASSERT_NE(h, nullptr);
    // The length comes from the index entry, so it says nothing about whether the bytes can be
    // read.
    EXPECT_EQ(QoFGetLen(h), 4096);
    char buffer[16];
    EXPECT_EQ(QoFRead(buffer, 1, 16, h), -1);
    EXPECT_EQ(QoFTell(h), 0);
    EXPECT_EQ(QoFReadAll("ui/past.bin"), "");
    QoFClose(h);
    EXPECT_EQ(QoFReadAll("ui/sixty.bin"), Sixty());
}

TEST_F(HandleTest, OpenFailures)
{
    const struct {
        const char* path;
        unsigned result;
    } cases[] = {
        { nullptr, QOR_PARAM },
        { "", QOR_PARAM },
        { "ui/missing.bin", QOR_NOTFOUND },
    };
    for (const auto& c : cases) {
        // Starts non-null to show that a failed open clears the handle.
        void* handle = reinterpret_cast<void*>(1);
        EXPECT_EQ(QoFOpen(c.path, handle), c.result);
        EXPECT_EQ(handle, nullptr);
    }
    EXPECT_EQ(QoFReadAll("ui/missing.bin"), "");
}

TEST_F(HandleTest, NullHandleAnswers)
{
    char buffer[4];
    EXPECT_EQ(QoFRead(buffer, 1, 4, nullptr), -1);
    EXPECT_EQ(QoFSeek(nullptr, 0, QOSEEK_SET), 0);
    EXPECT_EQ(QoFTell(nullptr), -1);
    // Null counts as being at the end, so a loop that reads until then stops.
    EXPECT_EQ(QoFIsEof(nullptr), 1);
    EXPECT_EQ(QoFGetLen(nullptr), -1);
    // A successful close returns 0, so 1 means that nothing was closed.
    EXPECT_EQ(QoFClose(nullptr), 1);
    EXPECT_EQ(QoFGetVersion(), 20080526u);
}

TEST_F(HandleTest, CloseReleasesTheHandle)
{
    LeakScope tracked;
    void* loose = Open("ui/loose.bin");
    void* packed = Open("ui/sixty.bin");
    // One tracked block for each open handle, loose or packaged.
    EXPECT_EQ(tracked.LiveFrom("QoPackage/src/QoFile"), 2u);
    EXPECT_EQ(QoFClose(loose), 0);
    EXPECT_EQ(QoFClose(packed), 0);
    EXPECT_EQ(tracked.LiveFrom("QoPackage/src/QoFile"), 0u);
}

} // namespace
