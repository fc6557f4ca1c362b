/*
 * Keeps one texture per path, each with a reference the cache gives back on removal. Queued loads
 * wait until processAsyncLoads runs them through addImage, on the calling thread.
 */
#include "engine/TextureCache.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"

namespace engine {

TextureCache::~TextureCache()
{
    removeAllTextures();
}

// Answers a pointer the caller must retain to keep past removal. Failures are not stored, so the
// next request tries again.
Texture2D* TextureCache::addImage(const std::string& path)
{
    const auto found = m_textures.find(path);
    if (found != m_textures.end())
        return found->second;
    const FileData file = FileUtils::getInstance()->getFileData(path);
    if (!file) {
        Log("TextureCache: cannot read '%s'", path.c_str());
        return nullptr;
    }
    // A decode failure is logged by Texture2D, with the reason.
    Texture2D* texture = Texture2D::createWithPngData(file.bytes.get(), file.size, path);
    if (!texture)
        return nullptr;
    texture->retain();
    m_textures[path] = texture;
    return texture;
}

void TextureCache::addImageAsync(const std::string& path, AsyncCallback callback)
{
    m_pending.push_back(Pending { path, std::move(callback) });
}

void TextureCache::processAsyncLoads()
{
    std::vector<Pending> batch;
    // Loads queued by a callback land in the emptied m_pending and wait for the next call.
    batch.swap(m_pending);
    const unsigned unbinds = m_unbinds;
    for (Pending& load : batch) {
        // A callback may unbind during the batch, which clearing m_pending cannot reach; the
        // changed count drops the remaining loads.
        if (m_unbinds != unbinds)
            return;
        Texture2D* texture = addImage(load.path);
        if (load.callback)
            load.callback(texture);
    }
}

void TextureCache::unbindAllImageAsync()
{
    m_pending.clear();
    ++m_unbinds;
}

Texture2D* TextureCache::getTextureForKey(const std::string& path) const
{
    const auto found = m_textures.find(path);
    return found == m_textures.end() ? nullptr : found->second;
}

void TextureCache::removeAllTextures()
{
    // Emptied before the releases, so a texture's destruction never sees
    // itself still in the cache.
    std::map<std::string, Texture2D*> textures;
    textures.swap(m_textures);
    for (auto& entry : textures)
        entry.second->release();
}

// A null or unknown texture matches no entry and is ignored.
void TextureCache::removeTexture(Texture2D* texture)
{
    for (auto it = m_textures.begin(); it != m_textures.end(); ++it) {
        if (it->second == texture) {
            m_textures.erase(it);
            texture->release();
            return;
        }
    }
}

} // namespace engine
