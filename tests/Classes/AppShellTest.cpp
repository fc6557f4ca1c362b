#include "EnvRelay.h"
#include "EnvRoot.h"
#include "GameMisc/RelayEvent.h"
#include "GameSystem/VariableSystem.h"
#include "IQoMemery.h"
#include "LogCapture.h"
#include "LogLines.h"
#include "MountedRes.h"
#include "QoPackageMgr.h"
#include "QoUtil.h"
#include "ShellFixture.h"
#include "StrRes.h"

#include <csignal>
#include <engine/Audio.h>
#include <engine/Director.h>
#include <engine/FileUtils.h>
#include <gtest/gtest.h>

namespace {

using V = CVariableSystem;

class AppShellTest : public ShellTest { };

TEST_F(AppShellTest, LaunchSetsUpTheDirectorAndBootsFromTheHostValues)
{
    LogCapture log;
    ASSERT_TRUE(Launch());
    EXPECT_TRUE(m_app->IsLaunched());
    EXPECT_TRUE(log.Has("EnvAdapter CreateInstance beg"));
    EXPECT_FALSE(log.Contains("*IF_NOT("));

    engine::Director* director = engine::Director::getInstance();
    EXPECT_EQ(engine::Projection::_2D, director->getProjection());
    EXPECT_DOUBLE_EQ(1.0 / 60, director->getAnimationInterval());
    EXPECT_FALSE(engine::FileUtils::getInstance()->isPopupNotify());
    ASSERT_NE(nullptr, director->getOpenGLView());
    EXPECT_EQ("test", director->getOpenGLView()->getName());
    EXPECT_FLOAT_EQ(720, director->getOpenGLView()->getFrameSize().width);
    EXPECT_FLOAT_EQ(640, director->getOpenGLView()->getDesignResolutionSize().width);
    EXPECT_FLOAT_EQ(960, director->getOpenGLView()->getDesignResolutionSize().height);
    EXPECT_EQ(engine::ResolutionPolicy::NO_BORDER, director->getOpenGLView()->getResolutionPolicy());
    ASSERT_NE(nullptr, director->getRunningScene());
    EXPECT_TRUE(director->getRunningScene()->getChildren().empty());

    // The window size is the design resolution once it is set.
    V* vars = V::GetSingleton();
    EXPECT_EQ("640", vars->GetSysVariable(V::GV_SCREENWIDTH));
    EXPECT_EQ("960", vars->GetSysVariable(V::GV_SCREENHEIGHT));
    EXPECT_EQ(m_dir / "res/", vars->GetSysVariable(V::GV_RESPATH));
    EXPECT_EQ(Doc(), vars->GetSysVariable(V::GV_DOCPATH));
    EXPECT_EQ(m_dir / "op/", vars->GetSysVariable(V::GV_OPERATORPATH));
    EXPECT_EQ("7", vars->GetSysVariable(V::GV_VERSION));
    EXPECT_EQ("Pixel 7", vars->GetSysVariable(V::GV_DEVICE_NAME));
    EXPECT_EQ("com.velmora.qo", vars->GetSysVariable(V::GV_PKG_IDENTIFIER));
    CEnvRoot* root = CEnvRoot::GetSingleton();
    EXPECT_EQ("device-1", root->GetUniqueId());
    EXPECT_EQ("1.7.0", root->GetVersionName());
    EXPECT_EQ("", root->GetIdfa());

    // The signal hook is there for a host to install; the boot does not.
    for (int nSignal : { SIGHUP, SIGUSR1, SIGTERM }) {
        struct sigaction action = {};
        ASSERT_EQ(0, sigaction(nSignal, nullptr, &action));
        EXPECT_EQ(SIG_DFL, action.sa_handler) << nSignal;
    }
}

// The host's asset folder is mounted: the texts and the font come from its
// package until the engine is torn down.
TEST_F(AppShellTest, LaunchServesTextsFromTheMountedPackagesUntilTeardown)
{
    ASSERT_TRUE(MakeResFolder(m_dir / "res/", "ini.pak",
        { { "ini/strres.ini", "1001=Hello = World\n" }, { "ini/font.ini", "android=Droid Sans|22\n" } }));
    ASSERT_TRUE(Launch());
    EXPECT_STREQ("Hello = World", QoGetStr(1001));
    EXPECT_STREQ("Droid Sans", CQoUtil::GetSingleton()->GetDefaultFontName());
    EXPECT_EQ(22u, CQoUtil::GetSingleton()->GetFontSize());

    CEnvRelay::GetInstance()->DestroyEngine();
    EXPECT_FALSE(CQoPackageMgr::HasSingleton());
    EXPECT_STREQ("", QoGetStr(1001));
}

// A failing boot step leaves its check lines, what was created so far, and an
// application that never processes or draws.
TEST_F(AppShellTest, FailedBootLeavesTheShellIdle)
{
    IQoMemery::CreateInstance("earlier");
    IQoMemery* earlier = IQoMemery::GetInstance();
    ASSERT_TRUE(V::CreateSingleton());
    ASSERT_TRUE(V::GetSingleton()->Init(m_dir.Path()));

    LogCapture log;
    EXPECT_FALSE(Launch());
    EXPECT_FALSE(m_app->IsLaunched());
    EXPECT_EQ(1u, CountLinesLike(log, kSingletonTwice));
    EXPECT_EQ(1u, CountLinesLike(log, RootCheckLine("CVariableSystem::CreateSingleton()")));
    EXPECT_EQ(1u,
        CountLinesLike(
            log, "*IF_NOT(IEnvAdapter::GetInstance().OnInit( objEnvInfo ))* in Classes/EnvRelay, <N>"));
    EXPECT_NE(nullptr, IEnvAdapter::GetInstance());
    EXPECT_FALSE(CQoPackageMgr::HasSingleton());
    EXPECT_FALSE(CQoUtil::HasSingleton());

    for (uint32_t ms : { 20u, 40u, 1000u }) {
        SetClock(ms);
        EXPECT_FALSE(m_app->FrameStep(0.016f));
    }
    EXPECT_EQ(0, m_app->GetLastProcessTick());
    EXPECT_EQ(0u, engine::Director::getInstance()->getTotalFrames());

    CEnvRelay::GetInstance()->DestroyEngine();
    delete earlier;
}

TEST_F(AppShellTest, BackgroundPausesAndForegroundResumesDirectorAndMusic)
{
    ASSERT_TRUE(Launch());
    engine::SimpleAudioEngine* audio = engine::SimpleAudioEngine::getInstance();
    audio->playBackgroundMusic("music/theme.mp3");
    engine::Director* director = engine::Director::getInstance();
    EXPECT_TRUE(FrameAt(20).bDrawn);
    ASSERT_EQ(1u, director->getTotalFrames());

    // The scripts hear of it on the next process step.
    CRelayEvent* relay = CRelayEvent::GetSingleton();
    m_app->applicationDidEnterBackground();
    EXPECT_EQ(1u, relay->GetQueuedCount());
    EXPECT_TRUE(director->isPaused());
    EXPECT_EQ(engine::SimpleAudioEngine::MusicState::Paused, audio->getMusicState());
    FrameAt(40);
    EXPECT_EQ(1u, director->getTotalFrames());
    EXPECT_EQ(0u, relay->GetQueuedCount());

    m_app->applicationWillEnterForeground();
    EXPECT_EQ(1u, relay->GetQueuedCount());
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(engine::SimpleAudioEngine::MusicState::Playing, audio->getMusicState());
    EXPECT_EQ("music/theme.mp3", audio->getMusicPath());
    FrameAt(60);
    EXPECT_EQ(2u, director->getTotalFrames());
    EXPECT_EQ(0u, relay->GetQueuedCount());
    audio->stopBackgroundMusic();
}

// A texture without pixels: the frame caches only hold it.
class BlankTexture : public engine::Texture2D { };

// The reload asked for between steps runs at the start of the next process
// step: engine caches purged, managers made anew, the document's saved
// variables kept.
TEST_F(AppShellTest, ReloadRunsAtTheNextProcessStep)
{
    ASSERT_TRUE(Launch());
    EXPECT_TRUE(FrameAt(20).bProcessed);
    V::GetSingleton()->SetSysVariable(V::GV_LOGIN_SERVER, "login.example:7000");
    V::GetSingleton()->SetUsrVariable(V::UV_GUIDE, "only in memory");
    engine::Director* director = engine::Director::getInstance();
    engine::Texture2D* texture = new BlankTexture();
    director->getSpriteFrameCache()->addSpriteFrame(
        engine::SpriteFrame::create(texture, engine::Rect(), false, engine::Vec2(), engine::Size()), "hero");
    texture->release();
    bool loaded = false;
    director->getTextureCache()->addImageAsync(
        m_dir / "hero.png", [&](engine::Texture2D*) { loaded = true; });

    CEnvRoot::GetSingleton()->SetReloadAll();
    const Frame notDue = FrameAt(25);
    EXPECT_FALSE(notDue.bProcessed);
    EXPECT_TRUE(CEnvRoot::GetSingleton()->IsReloading());
    EXPECT_EQ(1u, director->getSpriteFrameCache()->getSpriteFrameCount());

    const Frame step = FrameAt(35);
    EXPECT_TRUE(step.bProcessed);
    EXPECT_TRUE(step.bDrawn);
    EXPECT_FALSE(CEnvRoot::GetSingleton()->IsReloading());
    EXPECT_EQ(0u, director->getSpriteFrameCache()->getSpriteFrameCount());
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(CQoUtil::HasSingleton());
    V* vars = V::GetSingleton();
    EXPECT_EQ("login.example:7000", vars->GetSysVariable(V::GV_LOGIN_SERVER));
    EXPECT_EQ("", vars->GetUsrVariable(V::UV_GUIDE));
    EXPECT_EQ("7", vars->GetSysVariable(V::GV_VERSION));
    EXPECT_EQ(Doc("Patch/"), vars->GetSysVariable(V::GV_PATCHPATH));
    EXPECT_EQ("device-1", CEnvRoot::GetSingleton()->GetUniqueId());

    EXPECT_TRUE(FrameAt(50).bDrawn);
}

} // namespace
