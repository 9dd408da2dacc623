#pragma once
// The level's HUD and its registry of gameplay templates and sprites (effects, magnet, rocket,
// coin, popups, grenade kinds), as play code sees them. The game scene's HUD owner (MonoUtils,
// one layer up) is the one implementation and registers itself while it lives; play code never
// includes it. Null outside a level (tests of a single prop), where play code does without.

#include <vector>

#include "platform/core/assets.h"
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

class PlayHud {
 public:
  static inline PlayHud* instance = nullptr;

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

  /// One clock tick (the thrower calls it every physics step).
  virtual void showTime() = 0;
  /// Dims the clock label while the player aims, and restores it.
  virtual void AlphaTimeChange() = 0;
  virtual void AlphaTimeDefault() = 0;
  /// A grenade kind ran out: true for the level kind, false for the hero kind.
  virtual void FinishGame(bool levelKind) = 0;
  /// A first-time tip is on screen: the clock stands still, and a touch that goes down now is
  /// the tip's (it puts the tip away), not an aim.
  virtual bool TipShowing() const { return false; }

 protected:
  ~PlayHud() = default;
};
