// The MD5 class: RFC 1321 digests, digests taken mid-stream, and the file forms.

#include "Md5.h"

#include "MountedRes.h"
#include "TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

struct DigestCase {
    const char* text;
    const char* hex;
};

// The test suite of RFC 1321, appendix A.5.
const DigestCase kRfcSuite[] = {
    { "", "d41d8cd98f00b204e9800998ecf8427e" },
    { "a", "0cc175b9c0f1b6a831c399e269772661" },
    { "abc", "900150983cd24fb0d6963f7d28e17f72" },
    { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
    { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
    { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
    { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
        "57edf4a22be3c955ac49da2e2107b67a" },
};

const char kEmptyDigest[] = "d41d8cd98f00b204e9800998ecf8427e";

TEST(Md5Test, RfcSuiteThroughEveryInputForm)
{
    for (const DigestCase& c : kRfcSuite) {
        const std::string text = c.text;
        EXPECT_EQ(c.hex, CMd5(StringT(text)).GetResult()) << text;
        EXPECT_EQ(c.hex, CMd5(text.data(), static_cast<unsigned>(text.size())).GetResult()) << text;
        // Byte by byte crosses every block boundary on its own.
        CMd5 bytewise;
        for (char ch : text)
            bytewise.Update(reinterpret_cast<const unsigned char*>(&ch), 1);
        EXPECT_EQ(c.hex, bytewise.GetResult()) << text;
    }
}

// Whole blocks are read straight from the caller's bytes, which need not be
// aligned: a million 'a' from an odd address, at once and in odd pieces.
TEST(Md5Test, MillionAFromAnOddAddress)
{
    const char hex[] = "7707d6ae4e027c70eea2a935c2296f21";
    const std::string bytes = "x" + std::string(1000000, 'a');
    const unsigned char* start = reinterpret_cast<const unsigned char*>(bytes.data()) + 1;
    EXPECT_EQ(hex, CMd5(start, 1000000u).GetResult());
    CMd5 pieces;
    for (unsigned done = 0; done < 1000000u; done += 1000u)
        pieces.Update(start + done, 1000u);
    EXPECT_EQ(hex, pieces.GetResult());
}

TEST(Md5Test, RawDigestMatchesHexResult)
{
    CMd5 md5(StringT("abc"));
    StringT hex;
    CMd5::bytesToHexString(hex, md5.digest(), 16);
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", hex);
    // bytesToHexString appends.
    CMd5::bytesToHexString(hex, reinterpret_cast<const unsigned char*>("\x0f\xf0"), 2);
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f720ff0", hex);
}

TEST(Md5Test, DigestMidStreamLeavesTheStreamRunning)
{
    // Split points inside the padding area and across block boundaries.
    const std::string whole = kRfcSuite[6].text;
    for (size_t split : { 0u, 1u, 55u, 56u, 60u, 63u, 64u, 65u }) {
        CMd5 md5;
        md5.Update(whole.data(), static_cast<unsigned>(split));
        EXPECT_EQ(CMd5(StringT(whole.substr(0, split))).GetResult(), md5.GetResult()) << split;
        EXPECT_EQ(md5.GetResult(), md5.GetResult()) << split;
        md5.Update(whole.data() + split, static_cast<unsigned>(whole.size() - split));
        EXPECT_EQ(kRfcSuite[6].hex, md5.GetResult()) << split;
    }
}

TEST(Md5Test, SixtyThenFourBytes)
{
    const std::string bytes(64, 'q');
    CMd5 md5;
    md5.Update(StringT(bytes.substr(0, 60)));
    const StringT first = md5.GetResult();
    md5.Update(StringT(bytes.substr(60)));
    EXPECT_NE(first, md5.GetResult());
    EXPECT_EQ(CMd5(StringT(bytes)).GetResult(), md5.GetResult());
}

TEST(Md5Test, ResetStartsOver)
{
    CMd5 md5(StringT("something else"));
    md5.GetResult();
    md5.Reset();
    md5.Update(StringT("abc"));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", md5.GetResult());
}

TEST(Md5Test, StreamIsReadToItsEndAndClosed)
{
    TempDir dir;
    // Larger than one 1024-byte read and not a multiple of it.
    std::string content;
    for (int i = 0; i < 2500; ++i)
        content += static_cast<char>(i * 7);
    ASSERT_TRUE(WriteFileText(dir / "data.bin", content));

    std::ifstream in(dir / "data.bin", std::ios::binary);
    CMd5 md5(in);
    EXPECT_FALSE(in.is_open());
    EXPECT_EQ(CMd5(StringT(content)).GetResult(), md5.GetResult());
    EXPECT_EQ(CMd5(StringT(content)).GetResult(), CMd5(StringT(dir / "data.bin"), false).GetResult());

    // A stream already failed is not read.
    std::ifstream missing(dir / "missing.bin", std::ios::binary);
    CMd5 none;
    none.Update(StringT("abc"));
    none.Update(missing);
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", none.GetResult());
}

TEST(Md5Test, MissingFilesHashAsEmptyInput)
{
    TempDir dir;
    EXPECT_EQ(kEmptyDigest, CMd5(StringT(dir / "missing.bin"), false).GetResult());
    EXPECT_EQ(kEmptyDigest, CMd5(StringT("ini/missing.bin"), true).GetResult());
}

TEST(Md5Test, PackageFormReadsThroughTheFileAccessLayer)
{
    MountedRes res;
    ASSERT_TRUE(res.Mount("ini.pak", { { "ini/abc.txt", "abc" }, { "ini/empty.txt", "" } }));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", CMd5(StringT("ini/abc.txt"), true).GetResult());
    EXPECT_EQ(kEmptyDigest, CMd5(StringT("ini/empty.txt"), true).GetResult());
    // The disk form does not look into packages.
    EXPECT_EQ(kEmptyDigest, CMd5(StringT("ini/abc.txt"), false).GetResult());
}

} // namespace
