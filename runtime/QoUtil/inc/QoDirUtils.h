#pragma once
// Operations on real disk folders (never through the packages): test, create,
// delete, list, empty, and move a file or a tree onto another place, merging.
// Failures are reported only through the bool results. No shared state.

#include "StringT.h"

#include <dirent.h>
#include <vector>

class CQoDirUtils {
public:
    // Iterates over one folder's entries.
    class CPathReader {
    public:
        // '/' is appended to the folder unless it ends with '/' or '\'.
        explicit CPathReader(const StringT& path);
        ~CPathReader();
        CPathReader(const CPathReader&) = delete;
        CPathReader& operator=(const CPathReader&) = delete;

        // The next entry as folder + name (empty for "." and "..", which the
        // caller skips); false when there are no more or the folder cannot be opened.
        bool GetOneFile(StringT& out, bool& isFile);

    private:
        StringT m_strPath;
        DIR* m_pDir = nullptr;
    };

    // True if the path exists (file or folder); size gets its length (low 32 bits).
    static bool FileStat(const StringT& path, unsigned& size);
    // True if the path, less one trailing '/' or '\', is an existing folder.
    static bool DirStat(const StringT& path);
    // Creates one folder level (0775).
    static bool MkDir(const StringT& path);
    // Removes an empty folder.
    static bool RmDir(const StringT& path);
    static bool DelFile(const StringT& path);
    // Appends everything below path, a folder's own entries before its subfolders'.
    static bool GetFileName(std::vector<StringT>& out, const StringT& path);
    // Deletes everything below path, keeping path itself.
    static bool ClrContent(const StringT& path);
    // Moves a file, or a folder's contents, onto `to`, replacing files of the same
    // name and creating missing folders. Paths join by plain concatenation, so for
    // folders both end with '/' or neither does.
    static bool Rename(const StringT& from, const StringT& to);
};
