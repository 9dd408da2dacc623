/*
 * Runs the in-level HUD: the countdown clock, the two grenade buttons and the video that adds
 * time. The countdown lowers a fractional clock and derives from it the whole seconds that
 * MainController reads to decide the end of an attempt. A button press either switches the grenade
 * kind in hand or throws, and a kind that runs out hands over to the other. Entry 0 of the button
 * list stands for the level's grenades and entry 1 for the character's own, and counts come from
 * the thrower.
 */
#include "level/mono_utils.h"

#include <algorithm>
#include <cstdlib>

#include "bridge/bridge.h"
#include "feedback/sound.h"
#include "feedback/toast.h"
#include "level/player_play.h"
#include "platform/data/format.h"
#include "platform/data/localization.h"
#include "platform/render/render_system.h"
#include "platform/ui/ui.h"
#include "play/attacks.h"
#include "play/grenade.h"
#include "play/thrower.h"
#include "state/progress.h"

REGISTER_COMPONENT(MonoUtils);

void MonoUtils::Bind(Binder<MonoUtils>& b) {
  b.Field("timeText", &MonoUtils::timeText);
  b.Field("levelText", &MonoUtils::levelText);
  b.Field("_btnWatchVid", &MonoUtils::_btnWatchVid);
  b.Field("_grenadeSelect", &MonoUtils::_grenadeSelect);
  b.Field("_spriteButtonGrenade", &MonoUtils::_spriteButtonGrenade);
  b.Field("_unActiveButtonTextSprite", &MonoUtils::_unActiveButtonTextSprite);
  b.Field("_grenadeFrefabs", &MonoUtils::_grenadeFrefabs);
  b.Field("_bodyHero", &MonoUtils::_bodyHero);
  b.Field("_bodyEnemy", &MonoUtils::_bodyEnemy);
  b.Field("points", &MonoUtils::points);
  b.Field("Magnet", &MonoUtils::Magnet);
  b.Field("rocket", &MonoUtils::rocket);
  b.Field("coinAdd", &MonoUtils::coinAdd);
  b.Field("_spriteDirection", &MonoUtils::_spriteDirection);
  b.Field("_effectGrenade", &MonoUtils::_effectGrenade);
  b.Field("_effectBomb", &MonoUtils::_effectBomb);
  b.Field("_effectArrow", &MonoUtils::_effectArrow);
  b.Field("_effectEnemyDie", &MonoUtils::_effectEnemyDie);
  b.Field("_effectWood", &MonoUtils::_effectWood);
  b.Field("_effectMissile", &MonoUtils::_effectMissile);
  b.Field("_effectRandom", &MonoUtils::_effectRandom);
  b.Field("_effecVictory", &MonoUtils::_effecVictory);
  b.Field("_effectStar", &MonoUtils::_effectStar);
}

MonoUtils::MonoUtils() {
  // The grenade buttons are wired to this by name in the scene.
  RegisterFloatCall("ShootingClick", [this](float v) { ShootingClick(static_cast<int>(v)); });
  RegisterCall("WatchVideo", [this] { WatchVideo(); });
}

// Set here and not in Start, because MainController::LoadLevel fails the level when there is no
// instance.
void MonoUtils::Awake() {
  instance = this;
  PlayHud::instance = this;
}

void MonoUtils::OnDestroy() {
  if (instance == this) instance = nullptr;
  if (PlayHud::instance == this) PlayHud::instance = nullptr;
}

void MonoUtils::Start() {
  // The clock starts at three minutes.
  isTime = true;
  // The clock is kept twice: _time holds the fraction that runs down, time the whole seconds that
  // MainController tests for 0. Whatever sets one must set the other.
  time = 180;
  _time = 180;
  ShowClock();
  if (levelText) {
    const PlayerPlay::Session* session = PlayerPlay::Current();
    levelText->text =
        session ? Localization::Get(session->testPlay ? "hud.test_play" : "hud.my_level")
                : Localization::Format("hud.level",
                                       Localization::Number(LevelController::GetCurrentLevel()));
  }
  if (_btnWatchVid) _btnWatchVid->SetActive(true);

  const int id = PlayerPlay::CharacterID();
  if (_grenadeSelect.size() < 2) return;
  ButtonGrenade& hero = _grenadeSelect[1];
  // Character 0 has no grenades of its own, so the second button is hidden and nothing needs
  // selecting.
  if (id == 0) {
    if (hero._buttonGrenade) hero._buttonGrenade->gameObject()->SetActive(false);
    return;
  }
  if (hero._image && id < static_cast<int>(_spriteButtonGrenade.size()))
    hero._image->sprite = _spriteButtonGrenade[static_cast<size_t>(id)];
  if (hero._textCount && id < static_cast<int>(_grenadeFrefabs.size()))
    hero._textCount->text = std::to_string(_grenadeFrefabs[static_cast<size_t>(id)]._countGrena);
  if (hero._buttonGrenade) hero._buttonGrenade->gameObject()->SetActive(true);
  GrenadeSelect(true);
}

// Does nothing while isTime is off (a win or the completion step clears it) or a tip shows, so
// neither the clock nor m_elapsed moves then.
void MonoUtils::showTime() {
  if (!isTime || m_tipShowing) return;
  if (timeText) timeText->SetEnabled(true);
  // The clock stops at 00:00: the attempt is lost once it reads 0, and no time is taken
  // beyond what there was.
  const float step = std::min(Time::deltaTime(), std::max(0.0f, _time));
  _time -= step;
  m_elapsed += step;
  // With _time at 0.98 this gives 0, and MainController::Update then declares the loss.
  time = static_cast<int>(_time);  // toward zero, so it reads 0 for the last second
  ShowClock();
}

void MonoUtils::ShowClock() {
  // The text changes once a second (or with the language): formatting it every frame was a
  // good part of a headless attempt's time.
  const SystemLanguage language = Localization::CurrentLanguage();
  // At 60 frames a second, time stays at 179 for about 60 calls, and only the first of them
  // formats the text.
  if (!timeText || (time == m_shownTime && language == m_shownLanguage)) return;
  m_shownTime = time;
  m_shownLanguage = language;
  timeText->text = Localization::Format("hud.time", secondsToString(time));
}

// For example, 125 splits into 2 and 5 and reads 02:05.
std::string MonoUtils::secondsToString(int t) {
  const int minutes = t / 60;  // C++ division truncates toward zero and keeps the sign
  const int seconds = t % 60;
  return FormatD(minutes, 2) + ":" + FormatD(seconds, 2);
}

void MonoUtils::SetClockAlpha(float alpha) {
  if (timeText) timeText->color.a = alpha;
}

void MonoUtils::AlphaTimeChange() {
  SetClockAlpha(0.4f);
}
void MonoUtils::AlphaTimeDefault() {
  SetClockAlpha(1);
}

// Moves the highlight only; which kind is in hand is changed by SelectKind.
void MonoUtils::GrenadeSelect(bool first) {
  if (Sound::instance) Sound::instance->PlayButton(Sound::Button::Default);
  for (size_t i = 0; i < _grenadeSelect.size() && i < 2; ++i)
    if (_grenadeSelect[i]._boder) _grenadeSelect[i]._boder->SetActive(first == (i == 0));
}

void MonoUtils::SelectKind(bool level) {
  ShootScripts* thrower = ShootScripts::instance;
  if (!thrower || _grenadeSelect.size() < 2) return;
  _grenadeSelect[0]._isFirst = level;
  _grenadeSelect[1]._isFirst = !level;
  // Set before SpawnItem, which is handed only a count and not the kind.
  thrower->_idGrenade = level ? 0 : PlayerPlay::CharacterID();
  thrower->SpawnItem(level ? thrower->_GrenadeCount : thrower->_GrenadeCountHero);
  GrenadeSelect(level);
  thrower->CalculateLine();
}

// With a character other than 0, the first press on the unselected button only switches to that
// kind; a second press throws. A kind with none left ignores the press. For character 0 the value
// is not looked at, and every press goes straight to the throw.
void MonoUtils::ShootingClick(int value) {
  ShootScripts* thrower = ShootScripts::instance;
  if (!thrower || !thrower->slot._grenade || _grenadeSelect.size() < 2) return;
  if (PlayerPlay::CharacterID() != 0) {
    if (value == 1) {
      if (thrower->_GrenadeCountHero < 1) return;
      if (!_grenadeSelect[1]._isFirst) {
        SelectKind(false);
        return;
      }
    } else if (value == 0) {
      if (thrower->_GrenadeCount < 1) return;
      if (!_grenadeSelect[0]._isFirst) {
        SelectKind(true);
        return;
      }
    } else {
      return;
    }
  }
  // The how-to-play state holds back the throw alone; switching kinds above still works.
  if (!LevelController::GetHowToPlay()) thrower->Shooting();
}

// Called with the kind that ran out. Its count background is greyed in any case, but the switch
// and the disabling of its button happen only when the other kind has grenades left.
void MonoUtils::FinishGame(bool levelKind) {
  ShootScripts* thrower = ShootScripts::instance;
  if (_grenadeSelect.size() < 2 || !thrower) return;
  ButtonGrenade& spent = _grenadeSelect[levelKind ? 0 : 1];
  if (spent._bgCountGrena && _unActiveButtonTextSprite)
    spent._bgCountGrena->sprite = _unActiveButtonTextSprite;
  if (levelKind) {
    if (PlayerPlay::CharacterID() == 0 || thrower->_GrenadeCountHero < 1) return;
  } else {
    if (thrower->_GrenadeCount < 1) return;
  }
  SelectKind(!levelKind);
  if (spent._buttonGrenade) spent._buttonGrenade->interactable = false;
}

void MonoUtils::WatchVideo() {
  // The reward may arrive after the scene is gone: hold the clock weakly.
  m_video.Show([ref = Ref<MonoUtils>(this)] {
    if (!ref) return;
    if (ref->_btnWatchVid) ref->_btnWatchVid->SetActive(false);
    // Both copies grow: time alone would be overwritten from _time by the next showTime, and _time
    // alone would leave time stale while the clock stands. From 42.7 they become 102 and 102.7.
    ref->time += 60;
    ref->_time += 60;
  });
}
