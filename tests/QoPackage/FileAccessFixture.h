#pragma once
// A resource folder and a patch folder in a temporary folder, with helpers to
// write packages, the package list and loose files, and to mount them through
// QoPackagesInit. The manager is torn down after each test.

#include "PackBuilder.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

class FileAccessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes each package into the resource folder, lists the names in
    // ini/data.ini (in order) and runs QoPackagesInit.
    void Mount(const std::vector<std::pair<std::string, PackBuilder>>& packages);
    // Writes `text` at folder + relative, creating the folders on the way.
    static void WriteLoose(const std::string& folder, const std::string& relative, const std::string& text);
    // QoFDump's bytes; `result` gets its code.
    static std::string Dump(const char* path, unsigned* result);

    TempDir m_dir;
    std::string m_res;
    std::string m_patch;
};
