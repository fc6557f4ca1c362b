// Packages written by the qopack tool are served like our own builder's.
#include "FileAccessFixture.h"
#include "QoFileAccess.h"
#include "QoPackFixture.h"

#include <string>

namespace {

TEST_F(FileAccessTest, PackagesMadeByTheToolAreServed)
{
    TempDir root;
    const std::string png(3000, '\x89');
    // Notes.txt is stored with capitals in its folder and name so that the lookups below can test
    // other spellings of the same path.
    ASSERT_TRUE(WriteFiles(root.Path(),
        { { "ui/a.png", png }, { "ui/Sub/Notes.txt", "notes" }, { "ui/empty.txt", "" },
            { "db/System.sql", "system table" } }));
    ASSERT_TRUE(MakePackage(m_res + "ui.pak", root.Path(), { "ui" }));
    ASSERT_TRUE(MakePackage(m_res + "db.pak", root.Path(), { "db" }));
    // The list names both packages and has to exist before the init call that follows.
    ASSERT_TRUE(WriteFileText(m_res + "ini/data.ini", "ui.pak db.pak\n"));
    ASSERT_EQ(QoPackagesInit(m_res.c_str(), m_patch.c_str()), 0u);

    EXPECT_EQ(QoFReadAll("ui/a.png"), png);
    EXPECT_EQ(QoFReadAll("ui\\sub\\notes.TXT"), "notes");
    EXPECT_EQ(QoFReadAll("/db//system.sql"), "system table");
    EXPECT_EQ(QoFCheck("ui/empty.txt", QOFT_PACK), 1);
    void* buffer = nullptr;
    // Starting from 99 shows that the zero size was written by the call.
    unsigned size = 99;
    ASSERT_EQ(QoFDump("ui/empty.txt", buffer, size), QOR_OK);
    EXPECT_EQ(size, 0u);
    QoFUndump(buffer);
    EXPECT_EQ(QoFCheck("db/a.png", QOFT_ANY), 0);

    // This loose copy appears after init, yet it wins over the packed one without a second init.
    WriteLoose(m_patch, "db/System.sql", "patched table");
    EXPECT_EQ(QoFReadAll("db/System.sql"), "patched table");
}

} // namespace
