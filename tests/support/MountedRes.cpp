#include "MountedRes.h"

#include "QoFileAccess.h"
#include "QoPackFixture.h"
#include "QoPackageMgr.h"

#include <filesystem>

bool MakeResFolder(const std::string& res, const std::string& package, const PackagedFiles& packaged)
{
    TempDir tree;
    return WriteFiles(res, { { "ini/data.ini", package + "\n" } }) && WriteFiles(tree.Path(), packaged)
        && MakePackage(res + package, tree.Path());
}

MountedRes::~MountedRes()
{
    if (CQoPackageMgr::HasSingleton())
        QoPackagesClose(nullptr);
}

bool MountedRes::Mount(const std::string& package, const PackagedFiles& packaged)
{
    std::error_code ec;
    std::filesystem::create_directories(Patch(), ec);
    return !ec && MakeResFolder(Res(), package, packaged)
        && QoPackagesInit(Res().c_str(), Patch().c_str()) == QOR_OK
        && CQoPackageMgr::GetSingleton()->GetPackageCount() == 1;
}
