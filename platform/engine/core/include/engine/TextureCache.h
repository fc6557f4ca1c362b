#pragma once
// Textures by file path, read through FileUtils and decoded from PNG, loaded
// at once or asynchronously (finished in the director's next frame). The cache
// retains what it holds. Game thread only.

#include "engine/Texture2D.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class TextureCache {
public:
    using AsyncCallback = std::function<void(Texture2D* texture)>;

    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Loads (or finds) the texture of `path`; null when the file cannot be
    // read (one engine log line) or decoded. The cache keeps it until removed.
    Texture2D* addImage(const std::string& path);
    // Queues a load; `callback` runs on a later tick with the texture (or null).
    void addImageAsync(const std::string& path, AsyncCallback callback);
    // Finishes the loads queued before the call; loads queued by their
    // callbacks wait for the next call. Run by the director each frame.
    void processAsyncLoads();
    // Drops every queued load; their callbacks never run (also when called
    // from a load's callback: the rest of that batch is dropped).
    void unbindAllImageAsync();
    size_t getPendingAsyncCount() const { return m_pending.size(); }

    Texture2D* getTextureForKey(const std::string& path) const;
    // Releases every texture the cache holds.
    void removeAllTextures();
    // Releases `texture` if the cache holds it; otherwise nothing happens.
    void removeTexture(Texture2D* texture);
    size_t getTextureCount() const { return m_textures.size(); }

private:
    struct Pending {
        std::string path;
        AsyncCallback callback;
    };
    std::map<std::string, Texture2D*> m_textures;
    std::vector<Pending> m_pending;
    // Counts unbindAllImageAsync calls, so a batch being finished sees one.
    unsigned m_unbinds = 0;
};

} // namespace engine
