#include "engine/TextureCache.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"

namespace engine {

Texture* TextureCache::addImage(const std::string& path)
{
    const auto found = m_textures.find(path);
    if (found != m_textures.end())
        return &found->second;
    std::vector<unsigned char> bytes;
    if (!FileUtils::getInstance()->getFileData(path, bytes)) {
        Log("TextureCache: file not found: %s", path.c_str());
        return nullptr;
    }
    Texture& texture = m_textures[path];
    texture.path = path;
    texture.bytes.swap(bytes);
    return &texture;
}

void TextureCache::addImageAsync(const std::string& path, AsyncCallback callback)
{
    m_pending.push_back(Pending { path, std::move(callback) });
}

void TextureCache::processAsyncLoads()
{
    std::vector<Pending> batch;
    batch.swap(m_pending);
    const unsigned unbinds = m_unbinds;
    for (Pending& load : batch) {
        if (m_unbinds != unbinds)
            return;
        Texture* texture = addImage(load.path);
        if (load.callback)
            load.callback(texture);
    }
}

void TextureCache::unbindAllImageAsync()
{
    m_pending.clear();
    ++m_unbinds;
}

Texture* TextureCache::getTextureForKey(const std::string& path) const
{
    const auto found = m_textures.find(path);
    return found == m_textures.end() ? nullptr : const_cast<Texture*>(&found->second);
}

void TextureCache::removeAllTextures()
{
    m_textures.clear();
}

void SpriteFrameCache::addSpriteFrame(const std::string& name, const std::string& texturePath)
{
    m_frames[name] = texturePath;
}

bool SpriteFrameCache::hasSpriteFrame(const std::string& name) const
{
    return m_frames.count(name) != 0;
}

void SpriteFrameCache::removeSpriteFrames()
{
    m_frames.clear();
}

} // namespace engine
