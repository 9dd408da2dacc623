#include "level/button_next.h"

#include "bridge/bridge.h"
#include "level/player_play.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "play/attacks.h"
#include "state/progress.h"
#include "state/scenes.h"
#include "state/secure_prefs.h"
#include "widgets/utils.h"

REGISTER_COMPONENT(ButtonNext);

namespace {}

void ButtonNext::Start() {
  MyButton::Start();
  currentlevel = LevelController::GetCurrentLevel();
}

void ButtonNext::OnButtonClick() {
  NextLevel();
}

void ButtonNext::NextLevel() {
  MyButton::OnButtonClick();
  Next();
}

void ButtonNext::Next() {
  // One level on per dialog: a second tap while the ad shows or the scene fades changes nothing.
  if (m_done) return;
  m_done = true;
  Time::SetTimeScale(1);
  if (PlayerPlay::Current()) {
    // A player's own level has no next one: it goes back where it was opened from.
    auto back = [] { PlayerPlay::Leave(); };
    if (auto* bridge = Tarnix::Bridge::BridgeController::instance)
      bridge->ShowIntersitialAd(true, CallbackEvent(back));
    else
      back();
    return;
  }
  Debug::Log("chay lanf 1");
  const int n = currentlevel;
  bool toMap = true;
  if (n > kLastLevel) {
    Debug::Log("chay lanf 2");
    LevelController::SetCurrentLevel(kLastLevel);
    LevelController::SetUnlockLevel(kLastLevel);
  } else {
    Debug::Log("chay lanf 3");
    LevelController::SetCurrentLevel(n + 1);
    if (LevelController::GetUnlockLevel() < n + 1) LevelController::SetUnlockLevel(n + 1);
    // A level not made yet waits on the map, open, for the day it ships; one held behind a
    // video waits there with its video badge.
    toMap = !Attacks::Exists(n + 1) || !LevelController::IsLevelOpen(n + 1);
  }
  CPlayerPrefs::Save();
  auto go = [toMap] {
    if (toMap)
      CUtils::LoadScene(kMenuScene, true);
    else
      CUtils::ReloadScene(true);
  };
  if (auto* bridge = Tarnix::Bridge::BridgeController::instance)
    bridge->ShowIntersitialAd(true, CallbackEvent(go));
  else
    go();
}
