#pragma once
// Textures by file path, loaded at once or asynchronously (finished in the
// director's next frame). A texture here is the file's bytes.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

struct Texture {
    std::string path;
    std::vector<unsigned char> bytes;
};

class TextureCache {
public:
    using AsyncCallback = std::function<void(Texture* texture)>;

    // Loads (or finds) a texture; null when the file cannot be read. The
    // texture belongs to the cache and lives until removeAllTextures.
    Texture* addImage(const std::string& path);
    // Queues a load; `callback` runs on a later tick with the texture (or null).
    void addImageAsync(const std::string& path, AsyncCallback callback);
    // Finishes the loads queued before the call; loads queued by their
    // callbacks wait for the next call. Run by the director each frame.
    void processAsyncLoads();
    // Drops every queued load; their callbacks never run (also when called
    // from a load's callback: the rest of that batch is dropped).
    void unbindAllImageAsync();
    size_t getPendingAsyncCount() const { return m_pending.size(); }

    Texture* getTextureForKey(const std::string& path) const;
    void removeAllTextures();
    size_t getTextureCount() const { return m_textures.size(); }

private:
    struct Pending {
        std::string path;
        AsyncCallback callback;
    };
    std::map<std::string, Texture> m_textures;
    std::vector<Pending> m_pending;
    // Counts unbindAllImageAsync calls, so a batch being finished sees one.
    unsigned m_unbinds = 0;
};

// Named frames of sprite sheets.
class SpriteFrameCache {
public:
    void addSpriteFrame(const std::string& name, const std::string& texturePath);
    bool hasSpriteFrame(const std::string& name) const;
    void removeSpriteFrames();
    size_t getSpriteFrameCount() const { return m_frames.size(); }

private:
    std::map<std::string, std::string> m_frames;
};

} // namespace engine
