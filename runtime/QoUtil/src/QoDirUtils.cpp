#include "QoDirUtils.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool EndsWithSeparator(const StringT& path)
{
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// Folder test for entries of a listed tree: a symbolic link is never taken for
// a folder, so emptying or moving a tree cannot reach through a link into
// another tree.
bool IsRealDir(const StringT& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

CQoDirUtils::CPathReader::CPathReader(const StringT& path)
    : m_strPath(path)
{
    if (!EndsWithSeparator(m_strPath))
        m_strPath += '/';
}

CQoDirUtils::CPathReader::~CPathReader()
{
    if (m_pDir)
        closedir(m_pDir);
}

bool CQoDirUtils::CPathReader::GetOneFile(StringT& out, bool& isFile)
{
    out.clear();
    if (!m_pDir)
        m_pDir = opendir(m_strPath.c_str());
    if (!m_pDir)
        return false;
    const struct dirent* entry = readdir(m_pDir);
    if (!entry)
        return false;
    const StringT name(entry->d_name);
    if (name == "." || name == "..")
        return true;
    out = m_strPath + name;
    if (entry->d_type != DT_UNKNOWN)
        isFile = entry->d_type != DT_DIR;
    else
        isFile = !IsRealDir(out);
    return true;
}

bool CQoDirUtils::FileStat(const StringT& path, unsigned& size)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    size = static_cast<unsigned>(info.st_size);
    return true;
}

bool CQoDirUtils::DirStat(const StringT& path)
{
    StringT folder = path;
    if (EndsWithSeparator(folder))
        folder.pop_back();
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CQoDirUtils::MkDir(const StringT& path)
{
    return mkdir(path.c_str(), 0775) == 0;
}

bool CQoDirUtils::RmDir(const StringT& path)
{
    return rmdir(path.c_str()) == 0;
}

bool CQoDirUtils::DelFile(const StringT& path)
{
    return unlink(path.c_str()) == 0;
}

bool CQoDirUtils::GetFileName(std::vector<StringT>& out, const StringT& path)
{
    std::vector<StringT> folders;
    {
        CPathReader reader(path);
        StringT entry;
        bool isFile = true;
        while (reader.GetOneFile(entry, isFile)) {
            if (entry.empty())
                continue;
            out.push_back(entry);
            if (!isFile)
                folders.push_back(entry);
        }
    }
    for (const StringT& folder : folders)
        GetFileName(out, folder);
    return true;
}

bool CQoDirUtils::ClrContent(const StringT& path)
{
    std::vector<StringT> entries;
    GetFileName(entries, path);
    // Descending order puts every path before the folder holding it.
    std::sort(entries.rbegin(), entries.rend());
    for (const StringT& entry : entries) {
        if (IsRealDir(entry))
            RmDir(entry);
        else
            DelFile(entry);
    }
    return true;
}

bool CQoDirUtils::Rename(const StringT& from, const StringT& to)
{
    std::vector<StringT> work;
    if (DirStat(from)) {
        GetFileName(work, from);
        // Ascending order puts every folder before its contents.
        std::sort(work.begin(), work.end());
    } else {
        work.push_back(from);
    }
    bool result = true;
    for (const StringT& entry : work) {
        // Every entry starts with `from`; only that leading part is cut, so a
        // relative `from` that reappears deeper in the tree stays in place.
        const StringT target = to + entry.substr(from.size());
        if (IsRealDir(entry)) {
            if (!DirStat(target) && !MkDir(target))
                result = false;
        } else if (std::rename(entry.c_str(), target.c_str()) != 0) {
            // rename() replaces an existing target in one step; deleting the
            // target first would lose it whenever the move then fails.
            result = false;
        }
    }
    return result;
}
