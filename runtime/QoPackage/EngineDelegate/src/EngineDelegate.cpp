/*
 * Installs two hook objects in the engine and answers file and atlas queries for the rest of the
 * runtime. The hooks are static objects, so the pointers given to the engine do not depend on this
 * object's lifetime. File checks go to the file layer, atlas names come from the SpriteMap table,
 * and texture names are read out of the plist itself.
 */
#include "EngineDelegate.h"

#include "FileUtilsImpl.h"
#include "QoFileAccess.h"
#include "QoLog.h"
#include "SpriteCreateImpl.h"
#include "SpriteMapLookup.h"

#include <engine/FileUtils.h>
#include <engine/PlistValue.h>
#include <engine/Sprite.h>
#include <memory>
#include <string>

CEngineDelegate::CEngineDelegate()
{
    engine::FileUtils::getInstance()->setDelegate(&CFileUtilsImpl::GetInstance());
    engine::Sprite::setCreateDelegate(&CSpriteCreateImpl::GetInstance());
}

// The file hook stays: the engine outlives the runtime's teardown and may
// still read, and the hook needs nothing that goes with this object.
CEngineDelegate::~CEngineDelegate()
{
    engine::Sprite::setCreateDelegate(nullptr);
}

bool CEngineDelegate::isFileExist(const char* path) const
{
    return path && QoFCheck(path, QOFT_ANY) != 0;
}

StringT CEngineDelegate::getSpriteMap(const char* textureFile) const
{
    StringT plist;
    // The result can be ignored: the lookup clears the string first, so a miss leaves "".
    FindSpriteMapPlist(textureFile, plist);
    return plist;
}

StringT CEngineDelegate::getTexturePath(const char* plistFile) const
{
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plistFile ? plistFile : "");
    const std::unique_ptr<engine::PlistValue> dict = engine::ReadPlistDictionary(fullPath);
    if (!dict) {
        WriteLog("Couldn't make dictionay for file %s", fullPath.c_str());
        return StringT();
    }
    const engine::PlistValue* metadata = dict->find("metadata");
    // A plist without metadata, or metadata without the name, falls through to the empty-texture
    // return below.
    const engine::PlistValue* name = metadata ? metadata->find("textureFileName") : nullptr;
    const std::string& texture = name ? name->asString() : StringT::Null;
    if (texture.empty())
        return StringT();
    return StringT(files->fullPathFromRelativeFile(texture, fullPath));
}
