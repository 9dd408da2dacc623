#pragma once
// The physics world of one engine: the Box2D world, the lists of physics components, the
// transform sync around each step, and the queue that turns Box2D's contact callbacks into the
// components' notifications. Private to the physics components (src/platform/*2d.cpp,
// physics.cpp).
//
// The step, per engine fixed step (after every FixedUpdate):
//   1. bodies and colliders whose transform chain changed since the last sync take their
//      object's pose (see rigidbody2d.h); colliders that changed layer are re-filtered; pending
//      joints are made; effectors add their forces;
//   2. b2World::Step (the contact listener only queues);
//   3. driven kinematic bodies get back their own velocity; bodies that moved write their pose
//      to their transforms, parents before children;
//   4. the queued begin/end events are delivered (sorted by collider pair, in order of
//      occurrence within a pair), then one stay per touching trigger pair.
// Box2D objects are never made or destroyed while the world is locked: nothing outside this
// file runs during b2World::Step.

#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

class Collider2D;
class Rigidbody2D;
class PointEffector2D;
class Joint2D;

/// The transforms from an object up to the root, with their change counters at the last sync.
using PoseStamp = std::vector<std::pair<const Transform*, uint32_t>>;
void TakeStamp(PoseStamp& stamp, const Transform* t);
bool StampChanged(const PoseStamp& stamp, const Transform* t);

inline b2Vec2 ToB2(Vector2 v) {
  return {v.x, v.y};
}
inline Vector2 FromB2(b2Vec2 v) {
  return {v.x, v.y};
}
inline bool Finite(float v) {
  return std::isfinite(v);
}
inline bool Finite(Vector2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

/// True when the object, one of its ancestors or the component is marked for destruction.
bool MarkedForDestruction(const Component* c);

class PhysicsWorld final : public EngineSystem,
                           public b2ContactListener,
                           public b2ContactFilter,
                           public b2DestructionListener {
 public:
  static constexpr int kVelocityIterations = 8;
  static constexpr int kPositionIterations = 3;
  /// Kinematic bodies moved further than this in one step jump instead of being driven.
  static constexpr float kDriveMaxDistance = 1.0f;
  static constexpr float kDriveMaxAngle = 0.25f * b2_pi;

  PhysicsWorld();
  ~PhysicsWorld() override;

  /// The world of the live engine (created on first use).
  static PhysicsWorld& Get();

  b2World& world() { return m_world; }
  /// A static body at the origin, for joints anchored to the world.
  b2Body* ground();
  /// True during this system's fixed step (sync, Box2D step, write-back); notifications wait.
  bool inStep() const { return m_inStep; }

  void FixedStep() override;
  void OnSceneUnloaded() override;

  // Registration. Slots are cleared at once and compacted before the next step, so the lists
  // keep creation order.
  void AddBody(Rigidbody2D* b);
  void RemoveBody(Rigidbody2D* b);
  void AddCollider(Collider2D* c);
  void RemoveCollider(Collider2D* c);
  void AddEffector(PointEffector2D* e);
  void RemoveEffector(PointEffector2D* e);
  void AddJoint(Joint2D* j);
  void RemoveJoint(Joint2D* j);

  /// Destroys a body the physics components own (never while locked).
  void DestroyBody(b2Body* body);
  /// Wakes the dynamic bodies touching or overlapping `body` (after it jumped).
  void WakeAround(b2Body* body);

  // Layer matrix and pair ignores.
  bool LayersCollide(int a, int b) const { return (m_collides[a] >> b) & 1u; }
  void SetLayersCollide(int a, int b, bool collide);
  /// Makes Box2D re-check the contacts of `c` at the next step (and find new ones).
  void Refilter(Collider2D* c);

  /// Delivers queued notifications now unless a step or a delivery is under way (they are then
  /// delivered when that ends).
  void FlushIfIdle();
  bool IsTouching(const Collider2D* a, const Collider2D* b) const;

  /// Bodies and static colliders whose transform chain changed take their object's pose.
  /// `allowDrive`: kinematic bodies may be driven through the next step instead of jumping.
  void SyncTransforms(bool allowDrive);

  // Queries (see Physics2D).
  std::vector<Collider2D*> OverlapCircle(Vector2 centre, float radius, int mask);
  Collider2D* OverlapCircleFirst(Vector2 centre, float radius, int mask,
                                 const std::function<bool(const Collider2D&)>& wanted,
                                 bool* overlapsAny);
  Collider2D* OverlapPoint(Vector2 point, int mask);
  RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int mask);
  bool Visible(const Collider2D* c, int mask) const;

  bool queriesHitDestroying = false;

 private:
  struct ContactEvent {
    uint64_t keyA = 0, keyB = 0;  // collider instance ids, keyA < keyB
    Ref<Collider2D> a, b;
    Ref<Rigidbody2D> rbA, rbB;  // the bodies carrying them when it happened
    bool begin = false;
    bool sensor = false;
    b2Vec2 velA{0, 0}, velB{0, 0};
    int pointCount = 0;
    b2Vec2 points[2];
    float separations[2] = {0, 0};
    b2Vec2 normal{0, 0};  // from a towards b
  };
  struct PairState {
    int count = 0;  // touching fixture contacts of the two colliders
    bool sensor = false;
    Ref<Collider2D> a, b;
  };
  using PairKey = std::pair<uint64_t, uint64_t>;
  enum class Phase { Enter, Stay, Exit };

  // Box2D callbacks.
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
  void SayGoodbye(b2Joint* joint) override;
  void SayGoodbye(b2Fixture* fixture) override;

  void Queue(b2Contact* contact, bool begin);
  void Flush(bool withStays);
  void Drain();
  void Process(const ContactEvent& e);
  void Deliver(Phase phase, bool sensor, const ContactEvent& e);
  void DeliverSide(Phase phase, bool sensor, const ContactEvent& e, bool selfIsA);
  void Compact();
  void WriteBack();

  b2World m_world;
  b2Body* m_ground = nullptr;
  uint32_t m_collides[32];
  bool m_inStep = false;
  bool m_flushing = false;

  std::vector<Rigidbody2D*> m_bodies;
  std::vector<Collider2D*> m_colliders;
  std::vector<PointEffector2D*> m_effectors;
  std::vector<Joint2D*> m_joints;
  bool m_dirty = false;

  std::vector<ContactEvent> m_events;
  std::vector<ContactEvent> m_batch;
  std::map<PairKey, PairState> m_pairs;
  std::vector<PairKey> m_stayKeys;
  std::vector<Ref<Component>> m_recipients;
  std::vector<std::pair<int, Rigidbody2D*>> m_writeList;
};
