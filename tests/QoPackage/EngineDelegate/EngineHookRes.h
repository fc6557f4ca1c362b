#pragma once
// The resources the engine hooks meet in the game: packages made by the real
// qopack tool (script: empty configuration scripts; db: the SpriteMap table
// built by the real qotable from CSV; ui: the test's textures and atlases),
// listed in ini/data.ini and mounted with an empty patch folder, and the
// configuration database opened on them. The database and the packages go
// on destruction.

#include "MountedRes.h"
#include "TempDir.h"

#include <string>

class EngineHookRes {
public:
    EngineHookRes() = default;
    ~EngineHookRes();
    EngineHookRes(const EngineHookRes&) = delete;
    EngineHookRes& operator=(const EngineHookRes&) = delete;

    // `ui` maps paths below the resource folder ("ui/a.png") to their bytes;
    // `spriteMapCsv` is the SpriteMap table's CSV ("file,plist" and rows).
    // True once the three packages are mounted and the database is open.
    bool Mount(const PackagedFiles& ui, const std::string& spriteMapCsv);

    // Paths below the resource and the patch folder (each ends with '/').
    std::string Res(const std::string& relative = "") const { return m_dir / ("res/" + relative); }
    std::string Patch(const std::string& relative = "") const { return m_dir / ("patch/" + relative); }

private:
    TempDir m_dir;
};
