// Zip extraction into a folder. Paths are built under the folder instead of
// changing the process's working directory, and entry names that could reach
// outside it are skipped.

#include "QoZip.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace {

constexpr std::size_t kCopyBlock = 8192;
constexpr std::size_t kNameLimit = 255;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Absolute names, drive letters and ".." components (either separator) would
// let an archive write outside the target folder.
bool IsSafeEntryName(const std::string& name)
{
    if (!name.empty() && IsSeparator(name[0]))
        return false;
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return false;
    std::size_t start = 0;
    // The bound is inclusive so that the piece after a trailing separator is looked at too. Whole
    // components are compared: "a/../b" is refused, while "a..b" passes.
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// stat() follows links, so a link to a folder is accepted. Execute permission is what lets paths
// below the folder be resolved.
bool IsEnterableFolder(const char* folder)
{
    struct stat st;
    return folder && stat(folder, &st) == 0 && S_ISDIR(st.st_mode) && access(folder, X_OK) == 0;
}

// Creates the folder levels of the relative path `dirs` below `root`, one at
// a time, up to the first that fails.
void MakeFolders(const std::string& root, const std::string& dirs)
{
    // The search starts one past the previous slash: "a/b/c" gives "a", then "a/b", and the final
    // npos makes substr return the whole "a/b/c" before the loop ends. A level that already exists
    // counts as made.
    std::size_t end = 0;
    while (end != std::string::npos) {
        end = dirs.find('/', end + 1);
        const std::string level = dirs.substr(0, end);
        if (mkdir((root + level).c_str(), 0775) != 0 && errno != EEXIST) {
            std::printf("couldn't create directory %s\n", level.c_str());
            return;
        }
    }
}

// Creates (or truncates) a regular file; an existing symbolic link at the path
// is not followed.
FILE* CreateFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "wb");
    if (!file)
        close(fd);
    return file;
}

// Tries the file first and builds its folders only when that fails, so archives that list folders
// before their files need no extra mkdir calls. The second attempt decides; null means the output
// could not be opened.
FILE* OpenOutput(const std::string& root, const std::string& name)
{
    FILE* out = CreateFile(root + name);
    const std::size_t slash = name.rfind('/');
    if (!out && slash != std::string::npos) {
        MakeFolders(root, name.substr(0, slash));
        out = CreateFile(root + name);
    }
    if (!out)
        std::printf("error opening %s\n", name.c_str());
    return out;
}

void SetModificationTime(const std::string& path, const tm_unz& date)
{
    struct tm local = {};
    local.tm_sec = static_cast<int>(date.tm_sec);
    local.tm_min = static_cast<int>(date.tm_min);
    local.tm_hour = static_cast<int>(date.tm_hour);
    local.tm_mday = static_cast<int>(date.tm_mday);
    local.tm_mon = static_cast<int>(date.tm_mon);
    // The archive date holds the full year, struct tm the years since 1900: 2024 becomes 124.
    // Months count from 0 in both.
    local.tm_year = static_cast<int>(date.tm_year) - 1900;
    // A negative value makes mktime() work out whether daylight saving time applied on that date.
    local.tm_isdst = -1;
    struct utimbuf times;
    times.actime = times.modtime = std::mktime(&local);
    utime(path.c_str(), &times);
}

// Copies the open entry into `out`; closes `out`. Returns the entry's error.
int CopyEntry(unzFile zip, FILE* out, std::vector<char>& buffer)
{
    // Holds a byte count while positive, 0 at the end of the entry and an error when negative.
    // UNZ_OK is 0, so a loop that runs to its end leaves success behind.
    int err = UNZ_OK;
    do {
        err = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (err < 0) {
            std::printf("error %d with zipfile in unzReadCurrentFile\n", err);
            break;
        }
        if (err > 0
            && std::fwrite(buffer.data(), 1, static_cast<std::size_t>(err), out)
                != static_cast<std::size_t>(err)) {
            std::printf("error in writing extracted file\n");
            err = UNZ_ERRNO;
            break;
        }
    } while (err > 0);
    // Buffered bytes are written on close; a failure there loses data too.
    if (std::fclose(out) != 0 && err == UNZ_OK) {
        std::printf("error in writing extracted file\n");
        err = UNZ_ERRNO;
    }
    return err;
}

// An output file that cannot be created is not an entry error: err stays UNZ_OK, the entry is
// closed and the extraction moves on to the next one. Failures to open, read or write the entry
// are returned and end the whole run.
int ExtractFile(unzFile zip, const std::string& root, const std::string& name, const tm_unz& date,
    std::vector<char>& buffer)
{
    int err = unzOpenCurrentFilePassword(zip, nullptr);
    if (err != UNZ_OK) {
        std::printf("error %d with zipfile in unzOpenCurrentFilePassword\n", err);
    } else if (FILE* out = OpenOutput(root, name)) {
        std::printf(" extracting: %s\n", name.c_str());
        err = CopyEntry(zip, out, buffer);
        // Set after CopyEntry has closed the file, since flushing buffered bytes later would
        // overwrite the time.
        if (err == UNZ_OK)
            SetModificationTime(root + name, date);
    }
    // The first error is the one reported, so the result of this close is dropped.
    if (err != UNZ_OK) {
        unzCloseCurrentFile(zip);
        return err;
    }
    // Closing a fully read entry also compares its checksum, so damage that decompressed without
    // complaint shows up here, when the file is already on disk.
    err = unzCloseCurrentFile(zip);
    if (err != UNZ_OK)
        std::printf("error %d with zipfile in unzCloseCurrentFile\n", err);
    return err;
}

int ExtractCurrent(unzFile zip, const std::string& root, std::vector<char>& buffer)
{
    unz_file_info64 info;
    int err = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    // The first call only yields the name's length and the second fills the name in. The extra
    // zeroed byte keeps it terminated; a name with an embedded NUL is cut there, before both the
    // check and the path building.
    std::vector<char> raw(err == UNZ_OK ? info.size_filename + 1 : 1, '\0');
    if (err == UNZ_OK)
        err = unzGetCurrentFileInfo64(
            zip, &info, raw.data(), static_cast<uLong>(raw.size()), nullptr, 0, nullptr, 0);
    if (err != UNZ_OK) {
        std::printf("error %d with zipfile in unzGetCurrentFileInfo\n", err);
        return err;
    }
    const std::string name(raw.data());
    if (!IsSafeEntryName(name)) {
        std::printf("skipping entry outside the folder: %s\n", name.c_str());
        return UNZ_OK;
    }
    if (name.empty() || IsSeparator(name.back())) {
        std::printf("creating directory: %s\n", name.c_str());
        // The result is ignored because the folder may already exist. Only one level is made;
        // missing parents are created by OpenOutput once a file needs them.
        mkdir((root + name).c_str(), 0775);
        return UNZ_OK;
    }
    return ExtractFile(zip, root, name, info.tmu_date, buffer);
}

// Starts at the first entry, where opening the archive leaves the position, and shares one buffer
// among all entries. Skipped names return UNZ_OK and do not stop the loop.
void ExtractAll(unzFile zip, const std::string& root)
{
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        return;
    std::vector<char> buffer;
    try {
        buffer.resize(kCopyBlock);
    } catch (const std::bad_alloc&) {
        std::printf("Error allocating memory\n");
        return;
    }
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        if (ExtractCurrent(zip, root, buffer) != UNZ_OK)
            return;
        // Moving past the last entry would return an end-of-list code and be logged as an error.
        if (i + 1 < global.number_entry) {
            const int err = unzGoToNextFile(zip);
            if (err != UNZ_OK) {
                std::printf("error %d with zipfile in unzGoToNextFile\n", err);
                return;
            }
        }
    }
}

} // namespace

// Returns 1 when no archive could be opened and 0 otherwise, even if the folder was unusable or an
// entry failed; those cases show only in the folder and the printed messages.
int QoUnzip(const char* zipFile, const char* folder)
{
    if (!zipFile)
        return 1;
    unzFile zip = unzOpen64(zipFile);
    if (!zip) {
        // A path such as "data" is retried as "data.zip"; only its first 255 characters are kept
        // before the extension is added.
        const std::string withExtension = std::string(zipFile).substr(0, kNameLimit) + ".zip";
        zip = unzOpen64(withExtension.c_str());
    }
    if (!zip)
        return 1;
    if (IsEnterableFolder(folder)) {
        std::string root(folder);
        // Entry names are appended directly, so without the slash "out" and "a.txt" would become
        // "outa.txt".
        if (root.empty() || root.back() != '/')
            root += '/';
        ExtractAll(zip, root);
    }
    unzClose(zip);
    return 0;
}
