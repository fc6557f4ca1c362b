// Any bytes given to the zip extractor as an archive file: it never writes
// outside the folder it extracts into and never lets an exception out. Each
// input gets its own private folders, removed afterwards.
#include "FuzzRuntime.h"
#include "QoZip.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string MakePrivateFolder(const fs::path& parent, const char* prefix)
{
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(&pattern[0]))
        __builtin_trap();
    return pattern;
}

std::string g_root;

void RemoveRoot()
{
    std::error_code ignored;
    fs::remove_all(g_root, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QoFuzzStartRuntime();
    g_root = MakePrivateFolder(fs::temp_directory_path(), "qofuzz-unzip-");
    std::atexit(&RemoveRoot);
    // The extractor's progress lines would drown the fuzzer's own output.
    if (!std::freopen("/dev/null", "w", stdout))
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = MakePrivateFolder(g_root, "d-");
    const std::string archive = input + "/in.zip";
    FILE* file = std::fopen(archive.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        __builtin_trap();
    const std::string output = MakePrivateFolder(g_root, "d-");
    QoUnzip(archive.c_str(), output.c_str());
    // Only the two private folders may exist beside each other.
    std::size_t entries = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(g_root)) {
        (void)e;
        ++entries;
    }
    if (entries != 2)
        __builtin_trap();
    std::error_code ignored;
    fs::remove_all(input, ignored);
    fs::remove_all(output, ignored);
    return 0;
}
