/*
 * Converts between a package's file list and the text that maps ids to paths. ManifestText writes
 * the lines; ReadNames loads a file and passes its text to ParseNames, which uses HasIdColumn to
 * tell the two line forms apart. The format string in ManifestText and the test in HasIdColumn
 * both depend on kIdWidth, so they must change together.
 */
#include "Manifest.h"

#include "QoFpCommon.h"
#include "StringT.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qopack {

namespace {

constexpr size_t kIdWidth = 10; // "0x" and eight hex digits

// The size test comes first because line[kIdWidth] is read after it. In "0x0000ABCD", tab, "a.txt"
// the tab is at index 10; with "0X" or nine digits the whole line counts as a path.
bool HasIdColumn(const std::string& line)
{
    if (line.size() <= kIdWidth || line[0] != '0' || line[1] != 'x' || line[kIdWidth] != '\t')
        return false;
    for (size_t i = 2; i < kIdWidth; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(line[i])))
            return false;
    }
    return true;
}

} // namespace

std::string ManifestPath(const std::string& package)
{
    return package + ".names";
}

std::string ManifestText(const std::vector<SourceFile>& files)
{
    std::string text;
    for (const SourceFile& file : files)
        text += StringT().Format("0x%08X\t", file.id) + file.path + "\n";
    return text;
}

std::map<uint32_t, std::string> ParseNames(const std::string& text)
{
    std::map<uint32_t, std::string> names;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The file is opened in binary mode, so a CRLF line still ends in '\r' here, which would
        // change the hash.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const std::string path = HasIdColumn(line) ? line.substr(kIdWidth + 1) : line;
        names.emplace(CQoFpCommon::FileNameToId(path.c_str()), path);
    }
    return names;
}

bool ReadNames(const std::string& path, std::map<uint32_t, std::string>& names, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file sets failbit on text, not badbit on in, so it passes and gives no names.
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    names = ParseNames(text.str());
    return true;
}

} // namespace qopack
