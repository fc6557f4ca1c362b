// The XOR scrambler, the salt file and the salted request keys.

#include "LogCapture.h"
#include "Md5.h"
#include "MountedRes.h"
#include "QoSecrets.h"
#include "QoTime.h"
#include "QoUtil.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Larger than a signed 32-bit integer can hold, so a key built from a signed time would not match.
constexpr uint32_t kNow = 4000000123u;
uint32_t FixedClock()
{
    return kNow;
}

// Must stay the decimal form of kNow, as the expected keys are hashed from this text.
const char kTimeText[] = "4000000123";

std::string Md5Of(const std::string& text)
{
    return CMd5(StringT(text)).GetResult();
}

TEST(XorScramblerTest, EachFunctionUndoesTheOtherAndItself)
{
    // The length is given because the text contains a zero byte: 5 + 4 + 5 = 14. Without it the
    // string would end after "salt ".
    const StringT text("salt \x00\x7f\x80\xff text", 14);
    const StringT scrambled = CQoUtil::Encrypt(text);
    ASSERT_EQ(text.size(), scrambled.size());
    EXPECT_EQ(text, CQoUtil::Decrypt(scrambled));
    EXPECT_EQ(text, CQoUtil::Encrypt(scrambled));
    EXPECT_EQ(text, CQoUtil::Decrypt(CQoUtil::Decrypt(text)));
    // One key byte for every position.
    for (size_t i = 1; i < text.size(); ++i)
        EXPECT_EQ(text[0] ^ scrambled[0], text[i] ^ scrambled[i]) << i;
    EXPECT_EQ("", CQoUtil::Encrypt(""));
}

class SaltTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixes the clock before any key is made, so the time inside the hash is known.
        QoSetTimeSource(&FixedClock);
        // Two attributes differ only in case, so a lookup that ignored case would return the wrong
        // salt for one of them.
        const StringT salts = "<salts ACCOUNT=\"acct-file-salt\" account=\"lower-file-salt\" "
                              "SERVER=\"server-file-salt\" EMPTY=\"\"/>";
        // The salt file is stored scrambled, as GetServerSalt expects it. The other two give it
        // nothing to read: one is empty, the other unscrambles to text without a tag.
        ASSERT_TRUE(m_res.Mount("ini.pak",
            { { "ini/salt.dat", CQoUtil::Encrypt(salts) }, { "ini/empty.dat", "" },
                { "ini/text.dat", CQoUtil::Encrypt("no markup here") } }));
    }
    // Removes the fixed clock, which is shared by the whole program and would otherwise reach
    // later tests.
    void TearDown() override { QoSetTimeSource(nullptr); }

    MountedRes m_res;
};

TEST_F(SaltTest, ServerSaltIsTheRootAttributeOfTheExactName)
{
    // An empty attribute, a name in the wrong case, a missing file and an empty file all give the
    // same empty answer.
    struct {
        const char* name;
        const char* file;
        const char* expected;
    } cases[] = {
        { "ACCOUNT", "ini/salt.dat", "acct-file-salt" },
        { "account", "ini/salt.dat", "lower-file-salt" },
        { "SERVER", "ini/salt.dat", "server-file-salt" },
        { "Server", "ini/salt.dat", "" },
        { "EMPTY", "ini/salt.dat", "" },
        { "ACCOUNT", "ini/missing.dat", "" },
        { "ACCOUNT", "ini/empty.dat", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, CQoUtil::GetServerSalt(c.name, c.file)) << c.name << " " << c.file;

    // Text without a tag is a syntax error that the parser logs, so the log is captured from here
    // on.
    LogCapture log;
    EXPECT_EQ("", CQoUtil::GetServerSalt("ACCOUNT", "ini/text.dat"));
}

TEST_F(SaltTest, KeysMixTextSaltAndTimeByKind)
{
    // Only the exact kind "ACCOUNT" puts the salt before the time, as in "user" + salt +
    // "4000000123". Every other kind puts the time first, and one without a salt in the file falls
    // back to QO_SERVER_KEY.
    struct {
        const char* kind;
        const char* file;
        std::string input;
    } cases[] = {
        { "ACCOUNT", "ini/salt.dat", std::string("user") + "acct-file-salt" + kTimeText },
        { "SERVER", "ini/salt.dat", std::string("user") + kTimeText + "server-file-salt" },
        // Lower case is not the account kind: server order, its own attribute.
        { "account", "ini/salt.dat", std::string("user") + kTimeText + "lower-file-salt" },
        // No salt in the file for the kind: the build's defaults.
        { "ACCOUNT", "ini/missing.dat", std::string("user") + QO_ACCOUNT_KEY + kTimeText },
        { "account", "ini/missing.dat", std::string("user") + kTimeText + QO_SERVER_KEY },
        { "OTHER", "ini/salt.dat", std::string("user") + kTimeText + QO_SERVER_KEY },
        { "", "", std::string("user") + kTimeText + QO_SERVER_KEY },
    };
    for (const auto& c : cases) {
        const CQoUtil::SALT_KEY_INFO info = CQoUtil::MakeSaltKey("user", c.kind, c.file);
        // The time is returned beside the key and must be the one that was hashed, or the key
        // could not be worked out again.
        EXPECT_EQ(kNow, info.dwTime) << c.kind << " " << c.file;
        EXPECT_EQ(Md5Of(c.input), info.strKey) << c.kind << " " << c.file;
    }
}

TEST_F(SaltTest, DefaultSaltsHaveTheirLengths)
{
    // Checks only the sizes, so a default that was cut short or left empty is noticed without its
    // text appearing here.
    EXPECT_EQ(10u, std::string(QO_ACCOUNT_KEY).size());
    EXPECT_EQ(50u, std::string(QO_SERVER_KEY).size());
}

} // namespace

TEST(SaltFileTest, DamagedFileIsLoggedWithoutItsText)
{
    MountedRes res;
    // The stray '=' stops the parser just before the salt, where its usual message would quote the
    // rest of the text.
    ASSERT_TRUE(res.Mount(
        "ini.pak", { { "ini/salt.dat", CQoUtil::Encrypt("<salts =SERVER=\"secret-salt-value\"/>") } }));
    LogCapture log;
    EXPECT_EQ("", CQoUtil::GetServerSalt("SERVER", "ini/salt.dat"));
    // Both fields must be empty in the logged line. The failure is still reported, but neither the
    // position nor the reason can carry file content.
    EXPECT_TRUE(log.Contains("QoXml : Xml parse falied! Where:, What:"));
    EXPECT_FALSE(log.Contains("secret-salt-value"));
}
