#pragma once
// Resource folders as the game ships them: one package made by the real
// qopack tool from a tree of files, listed in ini/data.ini, and a patch folder
// beside it for loose files.

#include "TempDir.h"

#include <map>
#include <string>

using PackagedFiles = std::map<std::string, std::string>; // relative path -> bytes

// Packs `packaged` as `res`/`package` and lists it alone in `res`/ini/data.ini,
// without mounting it (a boot mounts it). `res` ends with '/'.
bool MakeResFolder(const std::string& res, const std::string& package, const PackagedFiles& packaged);

// A resource folder and an empty patch folder in a temporary folder, mounted
// through the file access layer and unmounted again on destruction.
class MountedRes {
public:
    MountedRes() = default;
    ~MountedRes();
    MountedRes(const MountedRes&) = delete;
    MountedRes& operator=(const MountedRes&) = delete;

    // Makes the resource folder with `package` and mounts both folders; true
    // when the one package is mounted.
    bool Mount(const std::string& package, const PackagedFiles& packaged);

    // Paths below the resource and the patch folder (each ends with '/').
    std::string Res(const std::string& relative = "") const { return m_dir / ("res/" + relative); }
    std::string Patch(const std::string& relative = "") const { return m_dir / ("patch/" + relative); }

private:
    TempDir m_dir;
};
