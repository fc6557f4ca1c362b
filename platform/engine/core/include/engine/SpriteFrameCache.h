#pragma once
// Sprite frames by name, fed from atlas property lists (the layout is in the
// engine's README). Retains its frames. Game thread only.

#include "engine/SpriteFrame.h"

#include <map>
#include <string>

namespace engine {

class SpriteFrameCache {
public:
    SpriteFrameCache() = default;
    ~SpriteFrameCache();
    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

    // Adds every frame of the atlas `plist` (read through FileUtils), with the
    // texture its metadata names, resolved against the plist's folder and
    // loaded through the director's texture cache; the frames share it. A
    // frame missing a field, with a malformed value, or reaching outside the
    // texture is skipped with one engine log line. False (one engine log line)
    // when the plist cannot be read, names no texture or one outside its
    // folder, has no frames, or its texture cannot be loaded.
    bool addSpriteFramesWithFile(const std::string& plist);
    // Retains `frame` under `name`, replacing (and releasing) an older one.
    // Null is ignored.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    bool hasSpriteFrame(const std::string& name) const { return getSpriteFrameByName(name) != nullptr; }
    void removeSpriteFrames();
    size_t getSpriteFrameCount() const { return m_frames.size(); }
    // Atlas files read and parsed by addSpriteFramesWithFile so far.
    size_t getAtlasLoadCount() const { return m_atlasLoads; }

private:
    std::map<std::string, SpriteFrame*> m_frames;
    size_t m_atlasLoads = 0;
};

} // namespace engine
