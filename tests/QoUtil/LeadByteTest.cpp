#include "QoUtil.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class LeadByteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CQoUtil::CreateSingleton());
        m_util = CQoUtil::GetSingleton();
    }
    void TearDown() override { CQoUtil::ReleaseSingleton(); }

    CQoUtil* m_util = nullptr;
};

// The converter's answer: a byte that does not convert on its own starts a
// double-byte character (0x80 is the euro sign; 0xFF is no character at all).
TEST_F(LeadByteTest, SingleBytesThatDoNotConvertAloneAreLeadBytes)
{
    ASSERT_TRUE(m_util->Init());
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(byte >= 0x81, m_util->IsDBCSLeadByte2D(7, static_cast<unsigned char>(byte))) << byte;
    // Opening the converter again replaces the first one.
    EXPECT_TRUE(m_util->Init());
    EXPECT_FALSE(m_util->IsDBCSLeadByte2D(0, 'A'));
    EXPECT_TRUE(m_util->IsDBCSLeadByte2D(0, 0xC4));
}

TEST_F(LeadByteTest, WithoutTheConverterTheCodePagesLeadRangeAnswers)
{
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(byte >= 0x81 && byte <= 0xFE, m_util->IsDBCSLeadByte2D(0, static_cast<unsigned char>(byte)))
            << byte;
}

TEST_F(LeadByteTest, PositionsCountWholeCharactersFromTheStart)
{
    ASSERT_TRUE(m_util->Init());
    struct Case {
        const char* name;
        std::string text;
        std::vector<bool> lead; // one answer per position
    };
    const Case cases[] = {
        { "ascii around a character", "\x41\xC4\xE3\x42", { false, true, false, false } },
        { "two characters", "\xC4\xE3\xBA\xC3", { true, false, true, false } },
        { "lead bytes only", "\xC4\xC4\xC4", { true, false, true } },
        // A second byte may be ASCII: it still belongs to the character before.
        { "ascii second byte", "\xC4\x41\xC4\xE3", { true, false, true, false } },
        { "cut character", "\x41\xC4", { false, true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t pos = 0; pos < c.lead.size(); ++pos)
            EXPECT_EQ(c.lead[pos], m_util->IsDBCSLeadByte(c.text, static_cast<int>(pos))) << pos;
    }
}

TEST_F(LeadByteTest, PositionsOutsideTheTextAreNotLeadBytes)
{
    ASSERT_TRUE(m_util->Init());
    const StringT text("\xC4\xE3");
    EXPECT_FALSE(m_util->IsDBCSLeadByte(text, -1));
    EXPECT_FALSE(m_util->IsDBCSLeadByte(text, 2));
    EXPECT_FALSE(m_util->IsDBCSLeadByte(StringT(), 0));
}

} // namespace
