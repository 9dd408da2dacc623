#pragma once
// Level mechanisms: doors a lever opens (turning or sliding), platforms that shuttle on their
// own, planks removed once they fall out of the level, fans that blow bodies upward, the ground
// sensor that kills enemies falling into it, and the level bound.
//
// Each is a component on a level object with editor-set values. Units: world units (metres),
// degrees about z, seconds (the clock named at each value).

#include <vector>

#include "platform/core/assets.h"
#include "platform/core/coroutine.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "play/blast.h"

class Animator;
class Collider2D;
class Rigidbody2D;

/// What a DoorScripts does.
enum class DoorType : int32_t {
  Angel = 0,     // turns to `angel` when its lever is flipped
  Platform = 1,  // shuttles between where it starts and `PosEnd`, from the first frame on
  Move = 2,      // slides to `PosEnd` when its lever is flipped
};

template <>
struct EnumNames<DoorType> {
  static constexpr const char* kNames[] = {"Angel", "Platform", "Move"};
  static constexpr const char* const* names = kNames;
  static constexpr int count = 3;
};

/// A door or a moving platform.
class DoorScripts : public Component {
 public:
  /// Seconds of game time a sliding door takes to reach PosEnd.
  static constexpr float kSlideSeconds = 10;
  /// Seconds of real time between two ticks of a turning door.
  static constexpr float kTurnTick = 0.03f;

  /// Written "doorType" in templates.
  DoorType type = DoorType::Angel;
  /// Target z rotation, whole degrees (Angel).
  int angel = 0;
  /// Current z rotation, whole degrees; taken (truncated) when the door first runs.
  int _angelDoor = 0;
  /// End position, world units (Platform, Move).
  Vector3 PosEnd;
  /// The door's world position when it first runs.
  Vector3 posStart;
  /// Platform speed factor: at 1 a platform goes from end to end in 1 s of game time.
  float speed = 1;
  /// The colliders on the door's own object, taken when it wakes; they ignore each other.
  std::vector<Ref<Collider2D>> colliderDoor;

  static void Bind(Binder<DoorScripts>& b);

  /// Starts the door's movement (its lever calls it): an Angel door turns, a Move door slides, a
  /// platform is moving anyway.
  void Actived();
  /// Starts the slide to PosEnd: 10 s of game time, fast at first and slow at the end.
  void Move();
  /// The rotation step of a turn from `from` to `to` degrees: the difference / 50, at least 1.
  static int TurnStep(int from, int to);

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

 private:
  /// Turns the door to `angel`, one step every kTurnTick seconds of real time. The last tick
  /// never passes the target, so every door stops on `angel`.
  Coroutine Rotation();
  bool m_turning = false;
};

/// A lever (tag "Lever"): a blast flips it once, which opens its door and lights its charge.
class LeverScripts : public Component, public BlastLever {
 public:
  /// The lever that woke last.
  static inline LeverScripts* instance = nullptr;
  /// Plays the flip on the trigger "Active"; the Animator on the lever's own object when not set.
  Ref<Animator> anim;
  /// Set by the first flip; the lever never flips again.
  bool isActivated = false;
  /// The door it opens.
  Ref<DoorScripts> Door;
  /// The charge it lights, when the level wires one (a plain explosion 1 s after the flip).
  Ref<Explosion> Charge;

  static void Bind(Binder<LeverScripts>& b);

  /// Flips the lever and opens its door: switches the lever's collider off, fires "Active",
  /// calls Door->Actived() and arms Charge. Does nothing once the lever is activated.
  void ActivedDoor() override;
  bool IsActivated() const override { return isActivated; }

  void Awake() override;
  void OnDestroy() override;
};

/// A plank (tag "Wood"): blasts push it; once it has left a boundary trigger (tag "Collider") it
/// is removed 1 s of game time later, even if it comes back in meanwhile.
class WoodScripts : public Component {
 public:
  static constexpr float kRemoveDelay = 1;
  /// The plank that woke last.
  static inline WoodScripts* instance = nullptr;
  Ref<Rigidbody2D> myBody;
  Ref<Collider2D> myCollider;

  static void Bind(Binder<WoodScripts>& b);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnTriggerExit2D(Collider2D* other) override;

 private:
  bool m_leaving = false;
};

/// A fan: every physics step, each collider staying in the fan's trigger pushes its body with
/// the continuous force (0, force), world up. A body with two colliders in the trigger is pushed
/// twice. Colliders without a body are left alone.
class AirScripts : public Component {
 public:
  /// Newtons per collider inside.
  float force = 100;

  static void Bind(Binder<AirScripts>& b);

  void OnTriggerStay2D(Collider2D* other) override;
};

/// A ground sensor (a trigger): an enemy's body that falls in counts as killed (1000 points);
/// the last enemy wins the level at once. The whole enemy is removed 0.5 s of game time later.
class GroundCollider2D : public Component {
 public:
  static constexpr int kPoints = 1000;
  static constexpr float kRemoveDelay = 0.5f;

  static void Bind(Binder<GroundCollider2D>&) {}

  void OnTriggerEnter2D(Collider2D* other) override;
};

/// The level bound. Only a 3D collider leaving its 3D volume ends the flying state, and the game
/// has no 3D physics, so nothing calls OnTriggerExit in play; it is kept for levels that carry
/// a bound.
class Bound : public Component {
 public:
  static void Bind(Binder<Bound>&) {}

  /// A 3D collider left the bound: GameState::EndFlying().
  void OnTriggerExit();
};
