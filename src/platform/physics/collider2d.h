#pragma once
// Colliders: the shapes of the physics world.
//
// A collider belongs to the nearest Rigidbody2D on its object or above it; with none it is
// static and follows its own object's transform (moving it by code moves the shape at the next
// step, or at once with Physics2D::SyncTransforms). Sizes are in the object's local units and
// scale with its lossyScale (a circle with the larger of |x| and |y|); `offset` moves the shape in
// the object's local space.
//
// A collider is in the world while it is enabled and its object is active. Disabling it (or
// deactivating or destroying its object) takes it out at once; a contact it had ends then, and the
// exit notifications are delivered right away to both sides (objects on their way out are
// skipped). Changing the trigger flag or the shape while touching ends the contact and lets it
// begin again at the next step.
//
// Triggers (`isTrigger`) overlap instead of colliding and raise the trigger notifications.
// Contacts need at least one dynamic body: a static trigger does not notice a kinematic body.

#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/physics/physics.h"

class b2Body;
class b2Fixture;
class b2Shape;
class PhysicsWorld;
class Rigidbody2D;
struct ShapeSink;

class Collider2D : public Component {
 public:
  Collider2D() = default;
  ~Collider2D() override;

  bool isTrigger() const { return m_isTrigger; }
  void SetIsTrigger(bool trigger);
  /// Local-space shift of the shape, in the object's units.
  Vector2 offset() const { return m_offset; }
  void SetOffset(Vector2 offset);
  /// Coulomb friction (>= 0); two colliders mix as sqrt(a * b).
  float friction() const { return m_friction; }
  void SetFriction(float friction);
  /// Restitution 0..1; two colliders mix as the larger.
  float bounciness() const { return m_bounciness; }
  void SetBounciness(float bounciness);

  /// The world box around the shape (no contact skin). A collider that is not in the world has
  /// empty bounds at its object's position.
  Bounds bounds() const;
  /// The body carrying this collider; null for a static one.
  Rigidbody2D* attachedRigidbody() const { return m_attached; }
  /// True while the collider's shape is part of the world.
  bool isInWorld() const;
  /// True when the shape contains the world point.
  bool OverlapPoint(Vector2 point) const;
  /// True while this collider touches `other` (collision or trigger overlap), as of the last
  /// step.
  bool IsTouching(const Collider2D* other) const;

  static void Bind(Binder<Collider2D>& b);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  /// Derived setters call this after changing the shape.
  void ShapeChanged();
  /// A derived point setter's work: `points` replace `mine` (and the shape is rebuilt) when
  /// `error` is empty; otherwise nothing changes and the error is logged with this object's name.
  bool ReplacePoints(std::vector<Vector2>& mine, std::vector<Vector2> points,
                     const std::string& error);
  /// `points` moved by the collider's offset, as BuildShapes hands them to the sink.
  std::vector<Vector2> OffsetPoints(const std::vector<Vector2>& points) const;
  /// Emits the collider's shapes. `sink` maps points from the object's local space and scales
  /// radii; derived classes describe their shape in local units, with the offset applied.
  virtual void BuildShapes(ShapeSink& sink) const = 0;

 private:
  friend class PhysicsWorld;
  friend class Rigidbody2D;
  friend class PointEffector2D;
  friend class Physics2D;

  Rigidbody2D* FindBody() const;
  void AddToWorld();
  /// `quiet`: from a destructor; exit notifications are queued, not delivered now.
  void RemoveFromWorld(bool quiet);
  void Rebuild();
  void CreateFixtures(b2Body* body);
  void DestroyFixtures();
  /// After the transform chain changed: reattach, follow the object, or rebuild the shapes.
  void CheckPose();
  void Restamp();
  /// Recomputes the object-local to body-local mapping; true when it changed.
  bool UpdateMapping(const Transform* bodyObject);
  bool ShouldBeInWorld() const;

  bool m_isTrigger = false;
  Vector2 m_offset;
  float m_friction = 0.4f;
  float m_bounciness = 0;

  PhysicsWorld* m_world = nullptr;
  Rigidbody2D* m_attached = nullptr;
  b2Body* m_ownBody = nullptr;  // the static body of a collider without a Rigidbody2D
  std::vector<b2Fixture*> m_fixtures;
  std::vector<Collider2D*> m_ignored;  // IgnoreCollision partners (kept symmetric)
  int m_index = -1;                    // slot in the world's collider list
  int m_layer = 0;                     // the layer the fixtures were filtered with
  std::vector<std::pair<const Transform*, uint32_t>> m_stamp;
  // Object-local to body-local affine map the fixtures were built with.
  float m_map[6] = {1, 0, 0, 1, 0, 0};
  float m_radiusScale = 1;
  bool m_releasing = false;
};

class BoxCollider2D : public Collider2D {
 public:
  /// Width and height in local units (both > 0); default 1 x 1.
  Vector2 size() const { return m_size; }
  void SetSize(Vector2 size);
  static void Bind(Binder<BoxCollider2D>& b);

 protected:
  void BuildShapes(ShapeSink& sink) const override;

 private:
  Vector2 m_size{1, 1};
};

class CircleCollider2D : public Collider2D {
 public:
  /// Local units (> 0); default 0.5.
  float radius() const { return m_radius; }
  void SetRadius(float radius);
  static void Bind(Binder<CircleCollider2D>& b);

 protected:
  void BuildShapes(ShapeSink& sink) const override;

 private:
  float m_radius = 0.5f;
};

/// A convex polygon (3 or more points in order, either winding). Polygons of more than 8 points
/// are carried as several Box2D shapes but behave as one collider.
class PolygonCollider2D : public Collider2D {
 public:
  const std::vector<Vector2>& points() const { return m_points; }
  /// False (and nothing changes, with a logged error) when the points do not make a convex
  /// polygon.
  bool SetPoints(std::vector<Vector2> points);
  /// "" when `points` make a convex polygon; otherwise what is wrong with them.
  static std::string CheckPoints(const std::vector<Vector2>& points);
  static void Bind(Binder<PolygonCollider2D>& b);

 protected:
  void BuildShapes(ShapeSink& sink) const override;

 private:
  std::vector<Vector2> m_points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

/// An open line of segments through 2 or more points; both sides collide.
class EdgeCollider2D : public Collider2D {
 public:
  const std::vector<Vector2>& points() const { return m_points; }
  /// False (and nothing changes, with a logged error) with fewer than 2 points.
  bool SetPoints(std::vector<Vector2> points);
  static void Bind(Binder<EdgeCollider2D>& b);

 protected:
  void BuildShapes(ShapeSink& sink) const override;

 private:
  std::vector<Vector2> m_points{{-0.5f, 0}, {0.5f, 0}};
};
