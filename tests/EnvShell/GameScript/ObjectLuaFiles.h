#pragma once
// The class library every host start requires, as packaged files; each file
// counts its loads in a global.

#include "MountedRes.h"

inline PackagedFiles ObjectLuaFiles()
{
    return {
        { "script/base/dependencies/objectlua/init.lua",
            "objectluaLoads = (objectluaLoads or 0) + 1\nreturn {}\n" },
        { "script/base/dependencies/objectlua/Mixin.lua", "mixinLoads = (mixinLoads or 0) + 1\n" },
    };
}
