#pragma once
// Resource folders as the game ships them: "ini/data.ini" naming one package,
// "ini.pak", made by the real package tool from a tree of files.

#include "QoFileAccess.h"
#include "QoPackFixture.h"
#include "QoPackageMgr.h"
#include "TempDir.h"

#include <map>
#include <string>

// Packs `packaged` (relative path -> bytes) into `res`/ini.pak and lists it in
// `res`/ini/data.ini. `res` ends with '/'.
inline bool MakeResFolder(const std::string& res, const std::map<std::string, std::string>& packaged)
{
    TempDir tree;
    return WriteFiles(res, { { "ini/data.ini", "ini.pak\n" } }) && WriteFiles(tree.Path(), packaged)
        && MakePackage(res + "ini.pak", tree.Path());
}

// A resource folder and a patch folder, mounted through the file access layer
// and unmounted again on destruction.
class MountedRes {
public:
    MountedRes() = default;
    ~MountedRes()
    {
        if (CQoPackageMgr::HasSingleton())
            QoPackagesClose(nullptr);
    }
    MountedRes(const MountedRes&) = delete;
    MountedRes& operator=(const MountedRes&) = delete;

    bool Mount(const std::map<std::string, std::string>& packaged)
    {
        return MakeResFolder(Res(), packaged) && QoPackagesInit(Res().c_str(), Patch().c_str()) == QOR_OK
            && CQoPackageMgr::GetSingleton()->GetPackageCount() == 1;
    }

    std::string Res(const std::string& relative = "") const { return m_dir / ("res/" + relative); }
    std::string Patch(const std::string& relative = "") const { return m_dir / ("patch/" + relative); }

private:
    TempDir m_dir;
};
