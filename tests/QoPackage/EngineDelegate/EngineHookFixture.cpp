/*
 * Puts the engine's process-wide state back to its start through one static routine that runs both
 * before and after a test, so neither depends on its neighbour having tidied up.
 */
#include "EngineHookFixture.h"

#include "EngineDelegate.h"

#include <engine/Director.h>
#include <engine/FileUtils.h>
#include <engine/Notification.h>
#include <engine/Sprite.h>

void EngineHookFixture::SetUp()
{
    ResetEngine();
}

void EngineHookFixture::TearDown()
{
    ResetEngine();
}

void EngineHookFixture::ResetEngine()
{
    CEngineDelegate::ReleaseSingleton();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setDelegate(nullptr);
    files->setPopupNotify(true);
    engine::Sprite::setCreateDelegate(nullptr);
    if (engine::Director::hasInstance())
        engine::Director::destroyInstance();
    // The returned list is dropped on purpose: taking the notifications is what empties it.
    engine::TakeNotifications();
}
