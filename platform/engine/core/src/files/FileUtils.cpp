#include "engine/FileUtils.h"

#include <cstdio>

namespace engine {

FileUtils* FileUtils::getInstance()
{
    static FileUtils s_fileUtils;
    return &s_fileUtils;
}

bool FileUtils::getFileData(const std::string& path, std::vector<unsigned char>& out)
{
    if (path.empty())
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Read to the end rather than trusting a size: a directory opens but fails
    // to read, and some files report no size.
    std::vector<unsigned char> bytes;
    unsigned char chunk[16384];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return false;
    out.swap(bytes);
    return true;
}

} // namespace engine
