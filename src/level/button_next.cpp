#include "level/button_next.h"

#include "state/progress.h"
#include "state/secure_prefs.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "play/attacks.h"
#include "bridge/bridge.h"
#include "widgets/utils.h"
#include "state/scenes.h"

REGISTER_COMPONENT(ButtonNext);

namespace {
}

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
  // One level on per dialog: a second tap while the scene fades changes nothing.
  if (m_done) return;
  m_done = true;
  if (auto* bridge = Tarnix::Bridge::BridgeController::instance)
    bridge->ShowIntersitialAd(true, CallbackEvent());
  Time::SetTimeScale(1);
  Debug::Log("chay lanf 1");
  const int n = currentlevel;
  if (n > kLastLevel) {
    Debug::Log("chay lanf 2");
    LevelController::SetCurrentLevel(kLastLevel);
    LevelController::SetUnlockLevel(kLastLevel);
    CPlayerPrefs::Save();
    CUtils::LoadScene(kMenuScene, true);
    return;
  }
  Debug::Log("chay lanf 3");
  LevelController::SetCurrentLevel(n + 1);
  if (LevelController::GetUnlockLevel() < n + 1) LevelController::SetUnlockLevel(n + 1);
  CPlayerPrefs::Save();
  // A level not made yet is waiting on the map, open, for the day it ships.
  if (!Attacks::Exists(n + 1)) {
    CUtils::LoadScene(kMenuScene, true);
    return;
  }
  CUtils::ReloadScene(true);
}
