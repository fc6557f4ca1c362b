#include "engine/FileUtils.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(FileUtils, GetFileDataReadsTheWholeFile)
{
    TempDir dir;
    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 251);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "binary", std::string("\0\xff\r\n\x1a", 5) },
        { "larger than one read", big },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileText(dir / c.name, c.bytes));
        std::vector<unsigned char> out { 'o', 'l', 'd' };
        ASSERT_TRUE(engine::FileUtils::getInstance()->getFileData(dir / c.name, out));
        EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes);
    }
}

TEST(FileUtils, GetFileDataFailsWithoutTouchingTheOutput)
{
    TempDir dir;
    for (const std::string& path : { dir / "missing", dir.Path(), std::string() }) {
        SCOPED_TRACE(path);
        std::vector<unsigned char> out { 'o', 'l', 'd' };
        EXPECT_FALSE(engine::FileUtils::getInstance()->getFileData(path, out));
        EXPECT_EQ(std::string(out.begin(), out.end()), "old");
    }
}

TEST(FileUtils, PopupNotifySwitch)
{
    engine::FileUtils* files = engine::FileUtils::getInstance();
    EXPECT_EQ(engine::FileUtils::getInstance(), files);
    files->setPopupNotify(false);
    EXPECT_FALSE(engine::FileUtils::getInstance()->isPopupNotify());
    files->setPopupNotify(true);
    EXPECT_TRUE(engine::FileUtils::getInstance()->isPopupNotify());
}
