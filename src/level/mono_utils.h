#pragma once
// The game scene's HUD owner and registry: the level clock, the grenade kinds and buttons, and
// the templates and sprites the gameplay uses (effects, magnet, rocket, coin, popups).

#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"

class Text;
class Image;
class Button;
struct Sprite;

/// One grenade kind.
struct GrenadeShoot {
  const Template* _grenade = nullptr;
  /// Stock of this kind at level start (the level kind's comes from the level definition).
  int _countGrena = 0;

  /// The template must be a grenade, and the stock a level can use (0..99).
  static void Bind(Binder<GrenadeShoot>& b);
};

/// One grenade button of the HUD.
struct ButtonGrenade {
  Ref<Button> _buttonGrenade;
  Ref<Image> _image;
  Ref<Image> _bgCountGrena;
  Ref<GameObject> _boder;
  Ref<Text> _textCount;
  bool _isFirst = false;

  static void Bind(Binder<ButtonGrenade>& b);
};

class MonoUtils : public Component, public MessageReceiver {
 public:
  MonoUtils();
  static inline MonoUtils* instance = nullptr;

  /// Whole seconds left on the clock, truncated toward zero from `_time`.
  int time = 180;
  /// Seconds left on the clock; keeps counting below zero.
  float _time = 180;
  /// The clock runs.
  bool isTime = false;
  Ref<Text> timeText;
  Ref<GameObject> _btnWatchVid;
  std::vector<ButtonGrenade> _grenadeSelect;
  std::vector<const Sprite*> _spriteButtonGrenade;
  const Sprite* _unActiveButtonTextSprite = nullptr;
  std::vector<GrenadeShoot> _grenadeFrefabs;
  /// Thrower templates by character id.
  std::vector<const Template*> _bodyHero;

  // Registry read by the gameplay.
  std::vector<const Template*> _bodyEnemy;
  const Template* points = nullptr;
  const Template* Magnet = nullptr;
  const Template* rocket = nullptr;
  const Template* coinAdd = nullptr;
  std::vector<const Sprite*> _spriteDirection;
  std::vector<const Template*> _effectGrenade;
  const Template* _effectBomb = nullptr;
  std::vector<const Template*> _effectArrow;
  std::vector<const Template*> _effectEnemyDie;
  const Template* _effectWood = nullptr;
  const Template* _effectMissile = nullptr;
  const Template* _effectRandom = nullptr;
  const Template* _effecVictory = nullptr;
  const Template* _effectStar = nullptr;

  static void Bind(Binder<MonoUtils>& b);

  /// One clock tick (the thrower calls it every physics step).
  void showTime();
  /// "{0:D2}:{1:D2}" of the minutes and seconds of `time`, each with the sign of `time`.
  static std::string secondsToString(int time);
  int GetTime() const { return time; }
  bool GetIsTime() const { return isTime; }
  void SetIsTime(bool value) { isTime = value; }
  /// Dims the clock label while the player aims, and restores it.
  void AlphaTimeChange();
  void AlphaTimeDefault();
  /// A grenade kind ran out: true for the level kind, false for the hero kind.
  void FinishGame(bool levelKind);
  /// Highlights the selection frame of button 0 (`first`) or 1.
  void GrenadeSelect(bool first);
  /// A grenade button was tapped: 0 the level kind, 1 the hero kind.
  void ShootingClick(int value);
  /// The more-time button: a rewarded video for 60 more seconds, once per attempt.
  void WatchVideo();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void SetClockAlpha(float alpha);
  void SelectKind(bool level);
};
