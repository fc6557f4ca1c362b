/*
 * Prepares folders, writes packages and loose files into them, and mounts and reads them through
 * the C-style package functions. Mounting is left to the test, which may write loose files before
 * or after it.
 */
#include "FileAccessFixture.h"

#include "QoFileAccess.h"
#include "QoPackageMgr.h"

#include <filesystem>

void FileAccessTest::SetUp()
{
    // The closing slash matters: later paths are made by plain joining, as in m_res + "ini".
    m_res = m_dir / "res/";
    m_patch = m_dir / "patch/";
    std::filesystem::create_directories(m_res + "ini");
    std::filesystem::create_directories(m_patch);
}

void FileAccessTest::TearDown()
{
    // A test that never mounted has no manager to close.
    if (CQoPackageMgr::HasSingleton())
        QoPackagesClose(nullptr);
}

void FileAccessTest::Mount(const std::vector<std::pair<std::string, PackBuilder>>& packages)
{
    std::string list;
    for (const auto& package : packages) {
        // A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(package.second.Write(m_res + package.first));
        list += package.first + "\n";
    }
    ASSERT_TRUE(WriteFileText(m_res + "ini/data.ini", list));
    ASSERT_EQ(QoPackagesInit(m_res.c_str(), m_patch.c_str()), 0u);
}

void FileAccessTest::WriteLoose(
    const std::string& folder, const std::string& relative, const std::string& text)
{
    const std::filesystem::path path(folder + relative);
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(WriteFileText(path.string(), text));
}

std::string FileAccessTest::Dump(const char* path, unsigned* result)
{
    // The bytes are copied out before the buffer is given back. An empty string can mean a failure
    // or an empty file; only the result code tells them apart.
    void* buffer = nullptr;
    unsigned size = 0;
    *result = QoFDump(path, buffer, size);
    if (*result != QOR_OK)
        return std::string();
    std::string bytes(static_cast<const char*>(buffer), size);
    QoFUndump(buffer);
    return bytes;
}
