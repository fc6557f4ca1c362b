/*
 * Builds a small resource tree in a temporary folder, packs it, mounts the packages and opens the
 * configuration database on top. Mount does the work as one chain of steps, each needing the
 * output of those before it. The destructor undoes the last two in reverse, and the folder member
 * goes after that.
 */
#include "EngineHookRes.h"

#include "IEnvConfig.h"
#include "QoFileAccess.h"
#include "QoPackFixture.h"
#include "QoPackageMgr.h"
#include "QoTableFixture.h"

#include <filesystem>

namespace {

// The database logs every table it cannot open: the System table keeps the
// log to what the tests look at.
const char kSystemCsv[] = "ucFontAnti,ucFrameRate,ucNetThruput,ucProcessFrameRate,ucMinRenderFrameRate,"
                          "ucMaxRenderFrameRate,uMaxLeaveTime\n"
                          "1,0,0,30,20,30,10\n";

} // namespace

EngineHookRes::~EngineHookRes()
{
    // The database was opened on the packages, so it is closed before them. The check below covers
    // a Mount that failed before any package was mounted.
    IEnvConfig::ReleaseInstance();
    if (CQoPackageMgr::HasSingleton())
        QoPackagesClose(nullptr);
}

bool EngineHookRes::Mount(const PackagedFiles& ui, const std::string& spriteMapCsv)
{
    const std::string tree = m_dir / "tree/";
    std::error_code ec;
    std::filesystem::create_directories(Patch(), ec);
    std::filesystem::create_directories(tree + "db", ec);
    std::filesystem::create_directories(tree + "ui", ec);
    // The chain stops at the first failure. Files and tables must exist before their folder is
    // packed, and data.ini and the packages before QoPackagesInit reads them; the count of 3 shows
    // that each listed package was really mounted.
    return !ec && WriteFiles(tree, { { "script/EnvConfig.lua", "" }, { "script/GameConfig.lua", "" } })
        && WriteFiles(tree, ui) && BuildTable(kSystemCsv, tree + "db/System.sql", "System")
        && BuildTable(spriteMapCsv, tree + "db/SpriteMap.sql", "SpriteMap")
        && WriteFiles(Res(), { { "ini/data.ini", "script.pak\ndb.pak\nui.pak\n" } })
        && MakePackage(Res("script.pak"), tree, { "script" }) && MakePackage(Res("db.pak"), tree, { "db" })
        && MakePackage(Res("ui.pak"), tree, { "ui" })
        && QoPackagesInit(Res().c_str(), Patch().c_str()) == QOR_OK
        && CQoPackageMgr::GetSingleton()->GetPackageCount() == 3 && IEnvConfig::CreateInstance(Res());
}
