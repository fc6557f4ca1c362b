/*
 * Keeps one shared music state and path: play overwrites both from any state, stop resets both.
 */
#include "engine/Audio.h"

namespace engine {

SimpleAudioEngine* SimpleAudioEngine::getInstance()
{
    static SimpleAudioEngine s_engine;
    return &s_engine;
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& path)
{
    m_path = path;
    m_state = MusicState::Playing;
}

void SimpleAudioEngine::stopBackgroundMusic()
{
    m_path.clear();
    m_state = MusicState::Stopped;
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    // Without this check, pausing stopped music would let a later resume report Playing with an
    // empty path.
    if (m_state == MusicState::Playing)
        m_state = MusicState::Paused;
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    if (m_state == MusicState::Paused)
        m_state = MusicState::Playing;
}

} // namespace engine
