#pragma once
// Background music state of the audio engine (no sound is played here).

#include <string>

namespace engine {

class SimpleAudioEngine {
public:
    enum class MusicState { Stopped, Playing, Paused };

    static SimpleAudioEngine* getInstance();

    void playBackgroundMusic(const std::string& path);
    void stopBackgroundMusic();
    // Playing -> paused; otherwise nothing.
    void pauseBackgroundMusic();
    // Paused -> playing; otherwise nothing.
    void resumeBackgroundMusic();
    MusicState getMusicState() const { return m_state; }
    const std::string& getMusicPath() const { return m_path; }

private:
    MusicState m_state = MusicState::Stopped;
    std::string m_path;
};

} // namespace engine
