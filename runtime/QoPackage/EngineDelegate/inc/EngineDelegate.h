#pragma once
// The engine's hooks into the runtime, held by the boot. Its creation installs
// the file hook (engine::FileUtils) and the sprite hook (engine::Sprite); its
// destruction removes the sprite hook only, since the engine may still read
// files while the rest of the runtime goes (the file hook holds no state and
// lives as long as the process). Created and released by the environment
// root after the file layer and the configuration database. Game thread only.

#include "StringT.h"
#include "TSingleton.h"

class CEngineDelegate : public TSingleton<CEngineDelegate> {
public:
    CEngineDelegate();
    ~CEngineDelegate();
    CEngineDelegate(const CEngineDelegate&) = delete;
    CEngineDelegate& operator=(const CEngineDelegate&) = delete;

    // Whether `path` exists as a loose file or in its package (false for null).
    bool isFileExist(const char* path) const;
    // The plist column of the SpriteMap record of `textureFile`; "" without a
    // record (null counts as "").
    StringT getSpriteMap(const char* textureFile) const;
    // The texture the atlas `plistFile` names in its metadata
    // (textureFileName), resolved against the plist's folder
    // ("ui/atlas.plist" naming "a.png" gives "ui/a.png"); "" when the plist
    // names none. A plist that cannot be read as a dictionary gives "" and
    // the log line "Couldn't make dictionay for file <path>". Null counts as
    // "".
    StringT getTexturePath(const char* plistFile) const;
};
