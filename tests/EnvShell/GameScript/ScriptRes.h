#pragma once
// Scripts as the game ships them: "script.pak" in the resource folder (made by
// the real package tool) plus a patch folder for loose files, mounted through
// the file access layer and unmounted on destruction.

#include "QoFileAccess.h"
#include "QoPackFixture.h"
#include "QoPackageMgr.h"
#include "TempDir.h"

#include <map>
#include <string>

// The class library every host start requires; the loads are counted.
inline std::map<std::string, std::string> ObjectLuaFiles()
{
    return {
        { "script/base/dependencies/objectlua/init.lua",
            "objectluaLoads = (objectluaLoads or 0) + 1\nreturn {}\n" },
        { "script/base/dependencies/objectlua/Mixin.lua", "mixinLoads = (mixinLoads or 0) + 1\n" },
    };
}

class ScriptRes {
public:
    ScriptRes() = default;
    ~ScriptRes()
    {
        if (CQoPackageMgr::HasSingleton())
            QoPackagesClose(nullptr);
    }
    ScriptRes(const ScriptRes&) = delete;
    ScriptRes& operator=(const ScriptRes&) = delete;

    // `packaged`: paths from "script/" on -> bytes.
    bool Mount(const std::map<std::string, std::string>& packaged)
    {
        TempDir tree;
        return WriteFiles(Res(), { { "ini/data.ini", "script.pak\n" } })
            && WriteFiles(Patch(), { { "keep", "" } }) && WriteFiles(tree.Path(), packaged)
            && MakePackage(Res() + "script.pak", tree.Path())
            && QoPackagesInit(Res().c_str(), Patch().c_str()) == QOR_OK;
    }

    std::string Res(const std::string& relative = "") const { return m_dir / ("res/" + relative); }
    std::string Patch(const std::string& relative = "") const { return m_dir / ("patch/" + relative); }

private:
    TempDir m_dir;
};
