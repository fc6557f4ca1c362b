/*
 * Carries out the create, list, cat, hash and verify operations, each as one function that returns
 * an exit status. List, cat and verify open a FileSource; list and cat then load the whole index
 * through OpenIndex, while verify hands the source to VerifyPackage. Failures end in Fail, which
 * writes to stderr and so keeps its message out of the results on stdout. Results are flushed
 * before success is returned, because buffered output may fail only at that point.
 */
#include "Commands.h"

#include "Manifest.h"
#include "PackIndex.h"
#include "PackTree.h"
#include "PackVerify.h"
#include "PackWriter.h"
#include "QoFpCommon.h"
#include "ToolExit.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace qopack {

namespace {

// Returns the failure status itself, so a command can report and leave in one statement.
int Fail(const char* command, const std::string& message)
{
    std::fprintf(stderr, "qopack: %s: %s\n", command, message.c_str());
    return qotool::kExitFailed;
}

// FileSource::Open already names the path in its error but ReadPackIndex does not, so the package
// name is put in front of the second kind only.
bool OpenIndex(const std::string& package, FileSource& source, PackIndex& index, std::string& error)
{
    if (!source.Open(package, error))
        return false;
    if (ReadPackIndex(source, index, error))
        return true;
    error = package + ": " + error;
    return false;
}

} // namespace

int CreateCommand(const std::string& out, const std::string& root, const std::vector<std::string>& folders)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec))
        return Fail("create", "root " + PrintablePath(root) + " is not a folder");
    // A package inside its own root would be collected as input by the next run.
    if (!IsOutsideFolder(root, out))
        return Fail(
            "create", "output " + PrintablePath(out) + " lies inside the root " + PrintablePath(root));
    if (std::filesystem::is_directory(out, ec))
        return Fail("create", "output " + PrintablePath(out) + " is a folder");
    std::vector<SourceFile> files;
    std::string error;
    const auto note
        = [](const std::string& line) { std::fprintf(stderr, "qopack: create: %s\n", line.c_str()); };
    // The || stops at the first failure, so nothing is written unless all files were collected and
    // given ids.
    if (!CollectFiles(root, folders, files, note, error) || !WritePackage(out, files, error))
        return Fail("create", error);
    return qotool::kExitOk;
}

int ListCommand(const std::string& package, const std::string& names)
{
    FileSource source;
    PackIndex index;
    std::string error;
    if (!OpenIndex(package, source, index, error))
        return Fail("list", error);
    std::map<uint32_t, std::string> known;
    const std::string manifest = names.empty() ? ManifestPath(package) : names;
    std::error_code ec;
    // The default names file may be absent, and the listing then has no paths. One that the caller
    // named must be readable.
    if ((!names.empty() || std::filesystem::exists(manifest, ec)) && !ReadNames(manifest, known, error))
        return Fail("list", error);
    // Follows the table, so an id that occurs twice is listed twice. The path column is left out
    // when the id has no known name.
    for (const PackEntry& entry : index.entries) {
        const auto name = known.find(entry.id);
        std::printf("0x%08X\t%u\t%u", entry.id, entry.offset, entry.size);
        if (name != known.end())
            std::printf("\t%s", PrintablePath(name->second).c_str());
        std::printf("\n");
    }
    if (std::fflush(stdout) != 0)
        return Fail("list", "cannot write the listing");
    return qotool::kExitOk;
}

int CatCommand(const std::string& package, const std::string& path)
{
    FileSource source;
    PackIndex index;
    std::string error;
    if (!OpenIndex(package, source, index, error))
        return Fail("cat", error);
    // The index holds ids only, so the lookup is by the hash of the path exactly as given.
    const uint32_t id = CQoFpCommon::FileNameToId(path.c_str());
    const PackEntry* entry = FindEntry(index, id);
    char idText[16];
    std::snprintf(idText, sizeof(idText), "0x%08X", id);
    if (!entry)
        return Fail("cat", package + ": no file " + PrintablePath(path) + " (id " + idText + ")");
    // ReadPackIndex does not check entries. Testing here, before the first write, means that an
    // entry reaching past the end produces no partial output.
    if (!EntryInFile(index, *entry))
        return Fail(
            "cat", package + ": the data of " + PrintablePath(path) + " reaches past the end of the file");
    unsigned char buffer[64 * 1024];
    // An entry of 150000 bytes goes out as 65536, 65536 and 18928; an empty one skips the loop.
    // The 64-bit counter also makes the offset sum below 64-bit, so it cannot wrap at 4 GiB.
    for (uint64_t done = 0; done < entry->size;) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(sizeof(buffer), entry->size - done));
        if (!source.Read(entry->offset + done, buffer, chunk))
            return Fail("cat", package + ": cannot read the data of " + PrintablePath(path));
        if (std::fwrite(buffer, 1, chunk, stdout) != chunk)
            return Fail("cat", "cannot write to the output");
        done += chunk;
    }
    if (std::fflush(stdout) != 0)
        return Fail("cat", "cannot write to the output");
    return qotool::kExitOk;
}

int HashCommand(const std::string& path)
{
    std::printf("0x%08X\n", CQoFpCommon::FileNameToId(path.c_str()));
    return std::fflush(stdout) == 0 ? qotool::kExitOk : Fail("hash", "cannot write to the output");
}

int VerifyCommand(const std::string& package)
{
    FileSource source;
    std::string error;
    if (!source.Open(package, error))
        return Fail("verify", error);
    const uint64_t problems
        = VerifyPackage(source, [](const std::string& line) { std::printf("%s\n", line.c_str()); });
    // Pushes the problem lines out before Fail writes its summary to stderr, which keeps them in
    // order when both streams lead to the same place.
    std::fflush(stdout);
    if (problems) {
        return Fail(
            "verify", package + ": " + std::to_string(problems) + (problems == 1 ? " problem" : " problems"));
    }
    std::printf("%s: no problems\n", package.c_str());
    return std::fflush(stdout) == 0 ? qotool::kExitOk : Fail("verify", "cannot write to the output");
}

} // namespace qopack
