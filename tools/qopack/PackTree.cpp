/*
 * Turns a root folder, and optionally some folders in it, into the sorted list of files for a
 * package. CollectFiles resolves the root, checks the named folders with ResolveFolder, gathers
 * files with Walk and has AssignIds hash their paths. Paths relative to the real root become the
 * package paths, and the path on disk is kept beside them. Symbolic links below the root are
 * refused when named and skipped with a note when met.
 */
#include "PackTree.h"

#include "QoFpCommon.h"
#include "StringT.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace qopack {

namespace {

// Bytes from 0x80 up pass, which keeps UTF-8 names readable. The parameter is unsigned because a
// negative char would count as below 0x20.
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// The lexically normal form without a trailing separator, for comparisons.
std::string Clean(const fs::path& path)
{
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Resolves a folder named relative to the root; false when it is not a real
// folder inside the root.
bool ResolveFolder(const fs::path& root, const std::string& folder, fs::path& out, std::string& error)
{
    const fs::path relative = fs::path(folder).lexically_normal();
    const std::string shown = PrintablePath(folder);
    // Normalizing has moved any ".." that leaves the root to the front: "a/../../b" became "../b"
    // and is refused, "a/../b" became "b". An absolute path must be refused too, because joining
    // it with root would drop the root.
    if (relative.is_absolute() || (!relative.empty() && *relative.begin() == "..")) {
        error = "folder " + shown + " is outside the root";
        return false;
    }
    const fs::path wanted = root / relative;
    std::error_code ec;
    // Does not follow a link in the last position, so a dangling link counts as existing here and
    // is refused by the next check.
    const fs::file_status status = fs::symlink_status(wanted, ec);
    if (ec || !fs::exists(status)) {
        error = "folder " + shown + " does not exist in the root";
        return false;
    }
    const fs::path real = fs::canonical(wanted, ec);
    // The root is already canonical, so a difference between the resolved and the joined path
    // means that a link was passed on the way.
    if (ec || Clean(real) != Clean(wanted) || !fs::is_directory(real, ec)) {
        error = "folder " + shown + " is not a folder inside the root (or passes through a symbolic link)";
        return false;
    }
    out = real;
    return true;
}

bool Walk(const fs::path& root, const fs::path& start, std::map<std::string, std::string>& found,
    const NoteSink& note, std::string& error)
{
    std::error_code ec;
    // These options neither follow links to folders nor skip unreadable ones, so a folder that
    // cannot be read fails the walk.
    fs::recursive_directory_iterator it(start, fs::directory_options::none, ec);
    const fs::recursive_directory_iterator end;
    while (!ec && it != end) {
        const fs::path& path = it->path();
        // Relative to the root and not to start, so a file has the same key whichever named folder
        // led to it.
        const std::string relative = path.lexically_relative(root).generic_string();
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            break;
        if (fs::is_symlink(status))
            note("skipping symbolic link " + PrintablePath(relative));
        else if (fs::is_regular_file(status))
            found.emplace(relative, path.string());
        else if (!fs::is_directory(status))
            note("skipping " + PrintablePath(relative) + ": not a regular file");
        it.increment(ec);
    }
    // An error also moves the iterator to the end, so only ec tells a broken walk from a complete
    // one.
    if (ec) {
        error = "cannot read " + PrintablePath(start.string()) + ": " + ec.message();
        return false;
    }
    return true;
}

// Gives each file the hash of its path as id. The index is searched by id alone, so of two files
// with the same id one could not be reached, and a collision ends the run.
bool AssignIds(std::vector<SourceFile>& files, std::string& error)
{
    std::map<uint32_t, const SourceFile*> owners;
    for (SourceFile& file : files) {
        // The names file has one path per line, so a newline inside a path would split its entry.
        if (std::any_of(file.path.begin(), file.path.end(), [](char c) { return IsControl(c); })) {
            error = "path " + PrintablePath(file.path) + " has a control character and cannot be listed";
            return false;
        }
        file.id = CQoFpCommon::FileNameToId(file.path.c_str());
        // emplace keeps the earlier owner when the id is taken, and placed.first then leads to
        // that file for the message.
        const auto placed = owners.emplace(file.id, &file);
        if (!placed.second) {
            error = StringT().Format("%s and %s have the same id 0x%08X",
                PrintablePath(placed.first->second->path).c_str(), PrintablePath(file.path).c_str(), file.id);
            return false;
        }
    }
    return true;
}

} // namespace

bool CollectFiles(const std::string& root, const std::vector<std::string>& folders,
    std::vector<SourceFile>& files, const NoteSink& note, std::string& error)
{
    files.clear();
    std::error_code ec;
    const fs::path realRoot = fs::canonical(root, ec);
    if (ec || !fs::is_directory(realRoot, ec)) {
        error = "root " + PrintablePath(root) + " is not a folder";
        return false;
    }
    // Every folder is resolved before the first walk, so a wrong name is reported without reading
    // the tree.
    std::vector<fs::path> starts;
    for (const std::string& folder : folders) {
        fs::path start;
        if (!ResolveFolder(realRoot, folder, start, error))
            return false;
        starts.push_back(start);
    }
    if (folders.empty())
        starts.push_back(realRoot);
    // Keyed by path: sorted output, and a file under two named folders counts once.
    std::map<std::string, std::string> found;
    for (const fs::path& start : starts) {
        if (!Walk(realRoot, start, found, note, error))
            return false;
    }
    // The map's order is by byte, so "a-b" comes before "a/b". The id of 0 is replaced in
    // AssignIds.
    for (const auto& item : found)
        files.push_back(SourceFile { item.first, item.second, 0 });
    return AssignIds(files, error);
}

bool IsOutsideFolder(const std::string& root, const std::string& path)
{
    std::error_code ec;
    const fs::path realRoot = fs::canonical(root, ec);
    if (ec)
        return false;
    // The output need not exist yet; weakly_canonical resolves the part of the path that does and
    // keeps the rest.
    const fs::path target = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec)
        return false;
    const fs::path relative = target.lexically_relative(realRoot);
    // With root /a/b, the path /a/bc/x gives "../bc/x" and is outside, while /a/b/x gives "x". The
    // root itself gives "." and is not outside.
    return !relative.empty() && *relative.begin() == "..";
}

// A newline becomes \x0A. The backslash is escaped as well, to \x5C, so a name that really
// contains the text "\x0A" still looks different.
std::string PrintablePath(const std::string& path)
{
    std::string out;
    for (unsigned char c : path) {
        if (IsControl(c) || c == '\\')
            out += StringT().Format("\\x%02X", c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

} // namespace qopack
