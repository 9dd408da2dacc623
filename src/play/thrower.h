#pragma once
// The thrower: the player's character in a level attempt.
//
// It stands at the level's player position and holds one grenade at its hand point. Dragging
// turns the aim around the hand (relative to the angle of the last throw) and sets the throw
// length in a one-unit aim window that slides with the pointer; release (or the HUD's throw
// button) plays "attack", whose "attack" event lets the grenade go with an impulse of
// power x length along the aim. A new grenade is put in hand 0.6 s (game time) later.
//
// Input is polled once per physics step, in world units through the main camera.

#include <vector>

#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/ui/input.h"
#include "play/attacks.h"

class GrenadeScripts;
class SpriteRenderer;
class SkeletonAnimation;
struct TrackEntry;
struct SkeletonEvent;

/// The thrower's hand.
struct Slot {
  /// The hand point: where the held grenade sits and the trajectory starts.
  Transform* transform = nullptr;
  /// The grenade in hand; empty between a throw and the reload.
  Ref<GrenadeScripts> _grenade;

  static void Bind(Binder<Slot>& b) { b.Field("transform", &Slot::transform); }
};

class ShootScripts : public Component {
 public:
  static inline ShootScripts* instance = nullptr;
  /// The level definition of the attempt (published by the game scene at level load).
  static inline const Attacks* attacks = nullptr;

  Ref<SkeletonAnimation> skeletonAnimation;
  /// Throw impulse per unit of throw length.
  float power = 10;
  /// Number of trajectory dots (set at set-up).
  float dots = 30;
  Slot slot;
  /// The aim indicator: child 0 carries a sprite, and that child's child 0 the arrow sprite.
  Ref<GameObject> direction;
  /// The power gauge's fill (a sprite pivoted at its left end, stretched by the throw length).
  /// Its parent carries the gauge frame.
  Ref<SpriteRenderer> cooldown;

  int _GrenadeCount = 10;
  int _GrenadeCountHero = 0;
  int _eliminateCount = 0;
  int _eliminateDestroy = 0;

  Ref<GameObject> Dots;
  std::vector<Ref<GameObject>> projectilesPath;
  bool aiming = false;
  bool ischeckFirstClick = false;
  /// The hand point at set-up: the origin of every aim measurement (world units).
  Vector2 startPosition;
  Vector2 posStart;
  Vector2 posEnd;
  /// Aim in whole degrees, counter-clockwise from +x; never wrapped.
  int angel = 45;
  /// Throw length 0..1.
  float length = 0.6f;
  int angelOffset = 0;
  float lengthOffset = 0;
  int angleFirst = 0;
  float max = 1;
  float min = 0;
  bool isCanShoot = false;
  bool how_to_play = true;
  bool _watchRight = false;
  /// Kind in hand: 0 the level grenade, otherwise the character id of the hero grenade.
  int _idGrenade = 0;
  bool _isShowPath = false;
  /// The character this thrower plays, which decides its hero grenades; -1: the equipped one.
  /// Set by the game scene before the thrower first runs.
  int characterID = -1;

  static void Bind(Binder<ShootScripts>& b);

  void SetUp(const Attacks& attacks);
  void setWatchRight(bool watchRight);
  void SpawnItem(int countGrenade);
  void CalculateLine();
  /// Throws the grenade in hand; nothing before the level is shown (TakesThrows).
  void Shooting();
  /// The thrower can take a throw now: it is set up and the level's objects are on show (the
  /// intro hides them for its first seconds, and a throw made blind would be no game).
  bool TakesThrows() const;
  void ShowPath();
  void HidePath();
  void ShowDirection(bool value);
  void ChangeWhenLose();
  /// The throw impulse of the current aim (newton seconds).
  Vector2 GetForceAngel() const;
  /// Where a body starting at `startP` with `startVel` is after `t` seconds of free fall.
  static Vector2 PathPoint(Vector2 startP, Vector2 startVel, float t);
  /// Called by the character's animation for each of its events; "attack" releases the grenade.
  void HandleEvent(const std::string& eventName);

  /// A release with a throw length below this cancels the throw.
  static constexpr float kMinThrowLength = 0.1f;

  /// Aims as a finished drag would (used by scripted runs): sets angel and length, updates the
  /// indicator, the gauge and the dots, and marks an aim in progress.
  void AimAt(int angle, float throwLength);
  /// Ends a scripted aim by the touch's rules: below kMinThrowLength the throw is cancelled, as a
  /// lifted finger cancels it (false); otherwise the grenade is thrown (true), in either throw
  /// control, as the release or the HUD's throw button would.
  bool ReleaseAim();

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void TouchDown(Vector2 world);
  void Drag(Vector2 world);
  void Release();
  void UpdateAim();
  void SetIndicatorRotation();
  SpriteRenderer* ArrowImage() const;
  void SetGauge(float fill);
  Coroutine Reload();

  uint64_t m_eventSubscription = 0;
  // Input is read per frame but aiming runs per physics step, and a frame may hold no step or
  // two: each frame's touch is handled exactly once, at the first step after it.
  struct PendingTouch {
    TouchPhase phase;
    Vector2 world;
    // A first-time tip showed when the touch was read: a touch that goes down on it is the tip's.
    bool onTip = false;
  };
  bool ReadTouch(PendingTouch& out);
  void HandleTouch(const PendingTouch& t);
  std::vector<PendingTouch> m_pending;
  /// The held touch began off the interface: it is an aim wherever it moves or is let go, over
  /// a HUD button too (a drag that slips onto a button still throws).
  bool m_touchIsAim = false;
  int64_t m_lastPolledFrame = -1;
  // A touch that went down while the level was hidden, or on a first-time tip: not an aim,
  // ignored to its end.
  bool m_touchBeforeShown = false;
};
