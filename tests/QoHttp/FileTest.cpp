// The download file on disk: appends after what the file held, each piece on
// disk before the next, the sizes a resume starts from, and the failures a
// patch must not hide.
#include "LogCapture.h"
#include "QoHttpFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpFile, AppendsAfterWhatTheFileHeldAndFlushesEachPiece)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileText(dir / "f", "abc"));
    CQoHttpFile file;
    file.SetFileName((dir / "f").c_str());
    EXPECT_EQ(dir / "f", file.GetFileName());
    EXPECT_EQ(3, file.GetInitFileSize());

    ASSERT_TRUE(file.OpenFile());
    EXPECT_EQ(3, file.GetInitFileSize());
    EXPECT_TRUE(file.ReadBuffer("de", 2));
    // Still open: the piece is on disk already.
    EXPECT_EQ("abcde", ReadFileText(dir / "f"));
    EXPECT_TRUE(file.ReadBuffer(nullptr, 4));
    EXPECT_TRUE(file.ReadBuffer("f", 1));
    file.CloseFile();
    EXPECT_EQ("abcdef", ReadFileText(dir / "f"));
    EXPECT_TRUE(file.ReadBuffer("g", 1));
    EXPECT_EQ("abcdef", ReadFileText(dir / "f"));
    // Closed, the size is the file's length now.
    EXPECT_EQ(6, file.GetInitFileSize());
}

TEST(HttpFile, AMissingFileIsCreatedEmpty)
{
    TempDir dir;
    CQoHttpFile file;
    file.SetFileName((dir / "new").c_str());
    EXPECT_EQ(0, file.GetInitFileSize());
    EXPECT_EQ("", ReadFileText(dir / "new"));
    ASSERT_TRUE(file.OpenFile());
    EXPECT_EQ(0, file.GetInitFileSize());
}

TEST(HttpFile, SizesAndTheirReset)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileText(dir / "f", "12345"));
    CQoHttpFile file;
    file.SetFileName((dir / "f").c_str());
    ASSERT_TRUE(file.OpenFile());
    file.SetFileSize(100, 95);
    EXPECT_EQ(95, file.GetFileSize());
    file.SetHasRecvSize(40);
    EXPECT_EQ(40, file.GetHasRecvSize());
    EXPECT_FALSE(file.IsDownloadComplete());
    file.SetHasRecvSize(95);
    EXPECT_TRUE(file.IsDownloadComplete());

    file.ResetDownloadInfo();
    EXPECT_EQ(0, file.GetFileSize());
    EXPECT_EQ(0, file.GetHasRecvSize());
    // Closed by the reset: a write after it stores nothing.
    EXPECT_TRUE(file.ReadBuffer("x", 1));
    EXPECT_EQ("12345", ReadFileText(dir / "f"));
}

TEST(HttpFile, AFileThatCannotBeOpenedIsReported)
{
    TempDir dir;
    LogCapture log;
    CQoHttpFile file;
    file.SetFileName((dir / "no-such-folder/f").c_str());
    EXPECT_FALSE(file.OpenFile());
    EXPECT_TRUE(log.Has("QoPatch: Open File To Write Failed!"));
    EXPECT_EQ(0, file.GetInitFileSize());
    EXPECT_TRUE(log.Has("QoPatch: Open File To GetSize Failed!"));
}

TEST(HttpFile, AWriteThatFailsIsReportedAndRefused)
{
    LogCapture log;
    CQoHttpFile file;
    // Every write to it fails with "no space left".
    file.SetFileName("/dev/full");
    ASSERT_TRUE(file.OpenFile());
    EXPECT_FALSE(file.ReadBuffer("data", 4));
    EXPECT_TRUE(log.Has("QoPatch: Write Data Into File Failed!"));
}

} // namespace
