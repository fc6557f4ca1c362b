#pragma once
// Choosing the files that go into a package: the regular files below the
// resource root (or below some of its folders), named by their path relative
// to the root with '/' separators.
//
// Symbolic links are never followed, wherever they point: each one met is
// skipped with a note, so nothing outside the root can enter a package and a
// linked folder cannot make the walk loop. Other non-regular entries (fifos,
// sockets, devices) are skipped the same way.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qopack {

struct SourceFile {
    std::string path; // relative to the root, '/' separated: the name the runtime asks for
    std::string diskPath; // where to read it
    uint32_t id = 0; // FileNameToId(path)
};

using NoteSink = std::function<void(const std::string& line)>;

// Collects the files sorted by path. `folders` are relative to `root` and must
// name real folders inside it (no "..", no symbolic link on the way); empty
// means the whole root. False with a one-line reason in `error` when a folder
// is unusable, a folder cannot be read, a path cannot be written to the
// manifest, or two paths share an id (both are named).
bool CollectFiles(const std::string& root, const std::vector<std::string>& folders,
    std::vector<SourceFile>& files, const NoteSink& note, std::string& error);

// Whether `path` (existing or not) surely resolves to a place outside the
// existing folder `root`; false when it lies inside or cannot be resolved.
bool IsOutsideFolder(const std::string& root, const std::string& path);

// The text with control bytes shown as \xNN, safe to print on one line.
std::string PrintablePath(const std::string& path);

} // namespace qopack
