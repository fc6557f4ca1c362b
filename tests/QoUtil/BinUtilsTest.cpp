/*
 * Checks the two byte helpers: a buffer that grows by chained appends, and a writer that hands out
 * slices of a fixed block while counting the bytes used in the caller's own variable. The writer
 * tests follow that counter through successful and refused requests, and capture the log to see
 * that a refusal leaves a check line.
 */
#include "BinUtils.h"

#include "LogCapture.h"
#include "LogLines.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// HasCheckLine compares this text character for character, so rewording the condition in the
// module means changing it here too.
const char kGuard[] = "m_sizeUsed + size <= m_sizeMax";
const char kPath[] = "QoUtil/src/BinUtils";

} // namespace

TEST(ByteBuffer, AppendsBytesAndTexts)
{
    ByteUtils::buffer buffer;
    EXPECT_EQ(buffer.get(), nullptr);
    EXPECT_EQ(buffer.size(), 0);

    // The counts give 3 + 2 + 2 = 7 bytes. The last append takes 'f' and the NUL but not 'g', so
    // an embedded NUL is kept as data.
    buffer.append(3, "abc").append("de").append(2, "f\0g");
    ASSERT_NE(buffer.get(), nullptr);
    ASSERT_EQ(buffer.size(), 7);
    EXPECT_EQ(std::memcmp(buffer.get(), "abcdef\0", 7), 0);
}

TEST(ByteBuffer, NullOrNonPositiveAppendsNothing)
{
    ByteUtils::buffer buffer;
    buffer.append(5, nullptr).append(nullptr).append(0, "x").append(-4, "xyz");
    EXPECT_EQ(buffer.get(), nullptr);
    EXPECT_EQ(buffer.size(), 0);
}

TEST(ByteWriter, HandsOutConsecutiveSlicesUntilFull)
{
    char block[16];
    // The variable brings in the capacity, 16, and from construction on holds the bytes used,
    // starting at 0.
    int used = 16;
    ByteUtils::writer writer(block, used);
    EXPECT_EQ(used, 0);

    LogCapture log;
    MEM first = writer.alloc(10);
    EXPECT_EQ(first.data, block);
    EXPECT_EQ(first.size, 10);
    EXPECT_EQ(used, 10);

    MEM second = writer.alloc(6);
    EXPECT_EQ(second.data, block + 10);
    EXPECT_EQ(second.size, 6);
    EXPECT_EQ(used, 16);
    EXPECT_TRUE(log.Lines().empty());

    MEM refused = writer.alloc(1);
    EXPECT_EQ(refused.data, nullptr);
    EXPECT_EQ(refused.size, 0);
    EXPECT_EQ(used, 16);
    EXPECT_TRUE(HasCheckLine(log, kGuard, kPath));

    // A zero request still fits a full block (16 + 0 <= 16), so it yields the end pointer instead
    // of null.
    MEM empty = writer.alloc(0);
    EXPECT_EQ(empty.data, block + 16);
    EXPECT_EQ(empty.size, 0);
    EXPECT_EQ(used, 16);
}

TEST(ByteWriter, MemFormUsesTheRecordAsCounter)
{
    char block[8];
    MEM mem { block, 8 };
    ByteUtils::writer writer(mem);
    EXPECT_EQ(mem.size, 0);
    EXPECT_EQ(mem.data, block);

    EXPECT_EQ(writer.alloc(8).data, block);
    EXPECT_EQ(mem.size, 8);
    EXPECT_EQ(writer.alloc(1).data, nullptr);
    EXPECT_EQ(mem.size, 8);
}

// Sizes that would slip past a plain "used + size <= capacity" sum: a negative
// one moves the counter back, a huge one overflows the sum.
TEST(ByteWriter, RefusesSizesThatCannotFit)
{
    // With 4 bytes used, -1 would sum to 3 and pass, while INT_MAX - 2 would exceed INT_MAX by 2.
    const int sizes[] = { -1, INT_MIN, INT_MAX, INT_MAX - 2 };
    for (const int size : sizes) {
        SCOPED_TRACE(size);
        char block[8];
        int used = 8;
        ByteUtils::writer writer(block, used);
        ASSERT_NE(writer.alloc(4).data, nullptr);

        LogCapture log;
        const MEM refused = writer.alloc(size);
        EXPECT_EQ(refused.data, nullptr);
        EXPECT_EQ(refused.size, 0);
        EXPECT_EQ(used, 4);
        EXPECT_TRUE(HasCheckLine(log, kGuard, kPath));
    }
}
