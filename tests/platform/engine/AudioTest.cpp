/*
 * Drives the background music of the engine's audio singleton through short scripts of text steps
 * and compares the resulting state and path with a table. Apply turns a step into a call on the
 * engine. The rows share one object, so the loop stops the music before each row and once more at
 * the end.
 */
#include "engine/Audio.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using State = engine::SimpleAudioEngine::MusicState;

struct MusicCase {
    const char* name;
    std::vector<std::string> steps; // "play X", "stop", "pause", "resume"
    State state;
    std::string path;
};

void Apply(engine::SimpleAudioEngine* audio, const std::string& step)
{
    // With start position 0, rfind can match at index 0 alone, so this is a prefix test. substr(5)
    // then skips the five characters of "play ", turning "play a.mp3" into "a.mp3".
    if (step.rfind("play ", 0) == 0)
        audio->playBackgroundMusic(step.substr(5));
    else if (step == "stop")
        audio->stopBackgroundMusic();
    else if (step == "pause")
        audio->pauseBackgroundMusic();
    else if (step == "resume")
        audio->resumeBackgroundMusic();
    else
        ADD_FAILURE() << "unknown step " << step;
}

} // namespace

TEST(SimpleAudioEngine, BackgroundMusicStateMachine)
{
    const MusicCase cases[] = {
        { "nothing played", {}, State::Stopped, "" },
        { "play", { "play bgm.mp3" }, State::Playing, "bgm.mp3" },
        { "pause while playing", { "play bgm.mp3", "pause" }, State::Paused, "bgm.mp3" },
        { "resume while paused", { "play bgm.mp3", "pause", "resume" }, State::Playing, "bgm.mp3" },
        { "pause while stopped", { "pause" }, State::Stopped, "" },
        { "resume while stopped", { "resume" }, State::Stopped, "" },
        { "resume while playing", { "play bgm.mp3", "resume" }, State::Playing, "bgm.mp3" },
        { "pause twice", { "play bgm.mp3", "pause", "pause" }, State::Paused, "bgm.mp3" },
        { "stop while paused", { "play bgm.mp3", "pause", "stop" }, State::Stopped, "" },
        { "resume after stop", { "play bgm.mp3", "pause", "stop", "resume" }, State::Stopped, "" },
        { "play while paused", { "play a.mp3", "pause", "play b.mp3" }, State::Playing, "b.mp3" },
    };
    engine::SimpleAudioEngine* audio = engine::SimpleAudioEngine::getInstance();
    ASSERT_EQ(engine::SimpleAudioEngine::getInstance(), audio);
    for (const MusicCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, "pause while stopped" would start from the Playing state that "resume
        // while paused" leaves behind.
        audio->stopBackgroundMusic();
        for (const std::string& step : c.steps)
            Apply(audio, step);
        EXPECT_EQ(audio->getMusicState(), c.state);
        EXPECT_EQ(audio->getMusicPath(), c.path);
    }
    audio->stopBackgroundMusic();
}
