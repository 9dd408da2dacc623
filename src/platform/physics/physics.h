#pragma once
// 2D physics: the world queries, layer rules and the values the physics components hand to game
// code. The components themselves live in rigidbody2d.h, collider2d.h, effector2d.h and
// joint2d.h.
//
// Units: metres, seconds, kilograms; angles in degrees (Box2D's radians never leave the engine).
// One physics world exists per engine. It steps only inside the engine's fixed step (after every
// FixedUpdate), 0.02 s at a time with 8 velocity and 3 position iterations, and the contact and
// trigger notifications of a step are delivered right after it, never during it.
//
// Layers: an object's layer (0..31) decides what its colliders touch (the 32 x 32 matrix of
// IgnoreLayerCollision) and which queries see them (layer masks, bit i = layer i). Layer names
// come from assets/layers.json: the usual 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
// 4 "Water", 5 "UI", and the game's pair 13 "Held" and 14 "Holder", whose contacts hold until
// the first grenade blast of a run switches them off.
//
// Queries see every collider that is in the world: enabled, on an active object, attached to a
// simulated body (or to none). Colliders on objects marked with Destroy() (or whose own component
// is) are left out from the moment of the call, although they keep colliding until the end of the
// frame. Triggers are included. Results come in a fixed order: the order in which the colliders
// were created.
//
// Notifications (Component::OnCollisionEnter2D/Exit2D, OnTriggerEnter2D/Stay2D/Exit2D):
//   - Box2D's callbacks only queue; after the step, the queued begins and ends are delivered in
//     the order of the collider pairs (older collider first), then one OnTriggerStay2D per step
//     for every trigger pair still touching (the step it began included).
//   - Each pair is reported once however many Box2D shapes touch. Both sides hear it: every
//     component on the collider's object and, when the collider's body sits on another object,
//     every component there too; the older collider's side first. Disabled components hear them
//     as well; inactive objects and objects marked for destruction (or under one) do not.
//   - A collider that leaves the world while touching (disabled, deactivated, destroyed at the end
//     of the frame, its body switched off) ends its contacts at once: the exits are delivered
//     during that call, while both colliders still exist.
//   - A callback may change the world (enable, disable, destroy, add forces, query); what it
//     causes is delivered after the callback, in the same pass.
//   - OnCollisionStay2D is not raised: nothing in the game needs a call per resting contact per
//     step.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/math.h"

class Collider2D;
class Rigidbody2D;
class GameObject;
class Transform;

/// How AddForce and AddTorque act.
enum class ForceMode2D {
  /// A force (newtons) or torque (newton metres) acting over the next physics step.
  Force = 0,
  /// An impulse (newton seconds) or angular impulse (newton metre seconds) applied at once.
  Impulse = 1,
};

/// A set of layers, bit i for layer i. Converts to and from int like a plain mask.
///
/// In templates a mask is an integer (the bits), a layer name, or an array of layer names and
/// numbers: "layer_taget": ["Default", "Held", 9]. An unknown name is a load error.
struct LayerMask {
  int value = 0;
  constexpr LayerMask() = default;
  constexpr LayerMask(int v) : value(v) {}          // NOLINT: a mask reads like an int
  constexpr operator int() const { return value; }  // NOLINT

  /// The layer number of a name from assets/layers.json; -1 when no layer has that name.
  static int NameToLayer(std::string_view name);
  /// The name of layer 0..31; empty when it has none.
  static std::string LayerToName(int layer);
  /// The mask of the named layers; unknown names add nothing.
  static int GetMask(std::initializer_list<std::string_view> names);
};

template <>
struct FieldCodec<LayerMask> {
  static Applier<LayerMask> Parse(const Json& j, LoadContext& ctx);
};

/// An axis-aligned box in world space (z is always 0 for colliders).
struct Bounds {
  Vector3 center;
  Vector3 extents;  // half the size

  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }
  bool Contains(Vector3 p) const {
    return p.x >= center.x - extents.x && p.x <= center.x + extents.x &&
           p.y >= center.y - extents.y && p.y <= center.y + extents.y;
  }
};

/// One point of a contact, as seen from the side receiving the notification.
struct ContactPoint2D {
  /// World position, metres.
  Vector2 point;
  /// Unit normal pointing from `collider` (the other side) towards `otherCollider` (this side):
  /// the direction that pushes this side out.
  Vector2 normal;
  /// Distance between the surfaces at this point (negative: overlap), metres.
  float separation = 0;
  Vector2 relativeVelocity;
  Collider2D* collider = nullptr;
  Collider2D* otherCollider = nullptr;
  Rigidbody2D* rigidbody = nullptr;
  Rigidbody2D* otherRigidbody = nullptr;
};

/// A collision, as seen from the side receiving OnCollisionEnter2D / OnCollisionExit2D.
/// "Other" fields name this side; the plain ones name the other side, as game code expects:
/// `collision.gameObject` is what this object ran into.
///
/// The pointers are valid for the duration of the call only; keep Ref handles to hold on.
struct Collision2D {
  /// The other side's body object, or its collider's object when it has no body.
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  Collider2D* collider = nullptr;
  Collider2D* otherCollider = nullptr;
  Rigidbody2D* rigidbody = nullptr;
  Rigidbody2D* otherRigidbody = nullptr;
  /// The other side's linear velocity minus this side's, metres per second, when the contact
  /// began (for an exit: when it ended).
  Vector2 relativeVelocity;
  /// Contact points of an enter (up to 2); an exit has none.
  int contactCount = 0;
  ContactPoint2D contacts[2];

  const ContactPoint2D& GetContact(int index) const { return contacts[index]; }
};

/// The result of a ray cast; converts to false when nothing was hit.
struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Rigidbody2D* rigidbody = nullptr;
  Transform* transform = nullptr;
  /// World position of the hit, metres.
  Vector2 point;
  /// Surface normal at the hit (unit length). A ray that starts inside a collider reports the
  /// reverse of its direction.
  Vector2 normal;
  /// From the ray's origin to `point`, metres.
  float distance = 0;
  /// `distance` as a fraction of the ray's length (an unbounded ray is cast over 100 km).
  float fraction = 0;

  explicit operator bool() const { return collider != nullptr; }
};

/// The physics world of the live engine. Every call needs a live Engine.
class Physics2D {
 public:
  static constexpr int kIgnoreRaycastLayer = 2;
  /// Every layer but "Ignore Raycast": the default mask of the queries.
  static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
  static constexpr int kAllLayers = ~0;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  /// Metres per second squared; (0, -9.81) unless changed.
  static Vector2 gravity();
  static void SetGravity(Vector2 gravity);

  /// Every collider on the masked layers whose shape overlaps the circle, triggers included, in
  /// creation order. Each collider appears once.
  static std::vector<Collider2D*> OverlapCircleAll(Vector2 centre, float radius,
                                                   int layerMask = kDefaultRaycastLayers);
  /// The first collider OverlapCircleAll would list; null when none.
  static Collider2D* OverlapCircle(Vector2 centre, float radius,
                                   int layerMask = kDefaultRaycastLayers);
  /// The first collider of OverlapCircleAll's list for which `wanted` holds; null when none.
  /// `overlapsAny`, when given, is set to whether that list has any collider at all. For a
  /// query asked every frame: the shapes of colliders made after the answer are never tested.
  static Collider2D* OverlapCircleFirst(Vector2 centre, float radius, int layerMask,
                                        const std::function<bool(const Collider2D&)>& wanted,
                                        bool* overlapsAny = nullptr);
  /// The first collider (in creation order) whose shape contains the point; null when none.
  static Collider2D* OverlapPoint(Vector2 point, int layerMask = kDefaultRaycastLayers);

  /// The closest collider on the masked layers along the ray from `origin` in `direction` (any
  /// length; it is normalised) over `distance` metres, triggers included. A collider containing
  /// the origin is hit at distance 0. Equal distances go to the collider created first. No hit
  /// for a zero direction.
  static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = kInfinity,
                              int layerMask = kDefaultRaycastLayers);

  /// Stops (or restarts) contacts between two colliders. The setting lasts until either
  /// collider is destroyed, across disabling. A contact already touching ends at the next step
  /// (with its exit notifications).
  static void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore = true);
  static bool GetIgnoreCollision(const Collider2D* a, const Collider2D* b);
  /// Stops (or restarts) contacts between every collider on layer1 and every collider on
  /// layer2 (the same layer twice: among that layer). Lasts for the life of the engine, across
  /// scene loads. Touching contacts end at the next step.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);

  /// Moves every body whose object was moved by code since the last step to its object's pose
  /// now, so that queries made before the next step see it there. The step does this anyway.
  static void SyncTransforms();

  /// When set, queries also return colliders of objects marked for destruction this frame
  /// (they stay in the world until the end of the frame). Off by default. Lasts for the life of
  /// the engine.
  static void SetQueriesHitDestroying(bool hit);
  static bool queriesHitDestroying();
};
