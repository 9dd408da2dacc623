/*
 * Turns colliders into Box2D fixtures and keeps them matched to their objects. A collider joins
 * through AddToWorld, which finds the nearest body above it or makes a static one, computes the
 * object-to-body map, and has the derived class emit its shape through BuildShapes into a
 * ShapeSink. Setters that alter geometry go through ShapeChanged, which recreates the fixtures;
 * friction and bounciness are changed on the live ones. CheckPose brings a collider up to date
 * after transforms move. Both the map and the body must be settled before fixtures are created,
 * and fixtures must go before the body that holds them.
 */
#include "platform/physics/collider2d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/log.h"
#include "platform/physics/physics_binding.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody2d.h"

namespace {
// Shapes smaller than this cannot be simulated (Box2D welds closer points and rejects polygons
// without area); they are left out with a warning.
constexpr float kMinPolygonArea = 1e-5f;
constexpr float kMinEdgeLength = b2_linearSlop;
constexpr float kMinRadius = 0.5f * b2_linearSlop;

// Reads back the pointer that CreateFixtures stores in each fixture's user data.
Collider2D* ColliderOfFixture(const b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

float Cross(b2Vec2 a, b2Vec2 b) {
  return a.x * b.y - a.y * b.x;
}

// Sums cross products to get twice the signed area, so either winding passes. Every pair of points
// is compared, not just neighbours, because Box2D welds any two that lie too close. With a slop of
// 0.005, a 0.004 x 1 box has area enough but fails on its 0.004 side.
bool UsablePolygon(const b2Vec2* v, int n) {
  float area2 = 0;
  for (int i = 0; i < n; ++i)
    area2 += Cross(v[i], v[(i + 1) % n]);
  if (std::fabs(area2) * 0.5f < kMinPolygonArea) return false;
  for (int i = 0; i < n; ++i)
    for (int k = i + 1; k < n; ++k)
      if (b2DistanceSquared(v[i], v[k]) <= kMinEdgeLength * kMinEdgeLength) return false;
  return true;
}
}  // namespace

/// Turns a collider's description into fixtures on its body: maps points from the object's local
/// space into the body's, scales radii, splits big polygons and drops shapes too small to
/// simulate.
struct ShapeSink {
  b2Body* body = nullptr;
  b2FixtureDef def;
  // Affine map borrowed from the collider: [0],[1] is where the x axis goes, [2],[3] the y axis,
  // [4],[5] the origin.
  const float* map = nullptr;
  float radiusScale = 1;
  std::vector<b2Fixture*>* out = nullptr;
  // Set when any piece is left out; the caller warns once per build, however many were dropped.
  bool dropped = false;

  // With the map {2, 0, 0, 2, 1, 0}, the point (0.5, 0.5) becomes (2, 1): doubled, then shifted by
  // 1 along x.
  b2Vec2 Map(Vector2 p) const {
    return {map[0] * p.x + map[2] * p.y + map[4], map[1] * p.x + map[3] * p.y + map[5]};
  }

  void Add(const b2Shape& shape) {
    // CreateFixture clones the shape, so the callers may pass one that lives on their stack.
    def.shape = &shape;
    if (b2Fixture* f = body->CreateFixture(&def)) out->push_back(f);
  }

  void Circle(Vector2 centre, float radius) {
    b2CircleShape s;
    s.m_p = Map(centre);
    s.m_radius = radius * radiusScale;
    // Written as a negated >= so that a NaN radius is dropped too.
    if (!(s.m_radius >= kMinRadius)) {
      dropped = true;
      return;
    }
    Add(s);
  }

  /// A convex polygon, points in order (either winding).
  void Polygon(const std::vector<Vector2>& points) {
    std::vector<b2Vec2> v;
    v.reserve(points.size());
    for (Vector2 p : points)
      v.push_back(Map(p));
    const int n = static_cast<int>(v.size());
    // Box2D polygons have at most 8 vertices: a fan of pieces sharing the first point.
    for (int start = 1; start + 1 < n; start += b2_maxPolygonVertices - 2) {
      // Each piece starts one point before the previous piece ended, so they share an edge and
      // leave no gap. With 12 points the first piece is 0, 1..7 and the second is 0, 7..11.
      b2Vec2 piece[b2_maxPolygonVertices];
      int count = 0;
      piece[count++] = v[0];
      for (int i = start; i < n && count < b2_maxPolygonVertices; ++i)
        piece[count++] = v[static_cast<size_t>(i)];
      // Only this piece is lost; the rest of the fan is still built.
      if (!UsablePolygon(piece, count)) {
        dropped = true;
        continue;
      }
      b2PolygonShape s;
      // Set computes the convex hull itself, so clockwise points, or a winding flipped by a
      // negative scale, need no reordering here.
      s.Set(piece, count);
      Add(s);
    }
  }

  void Box(Vector2 centre, Vector2 size) {
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    Polygon({centre + Vector2{-hx, -hy}, centre + Vector2{hx, -hy}, centre + Vector2{hx, hy},
             centre + Vector2{-hx, hy}});
  }

  void Edges(const std::vector<Vector2>& points) {
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      b2Vec2 a = Map(points[i]), b = Map(points[i + 1]);
      // A segment that is too short is skipped on its own; the next one still starts at its own
      // first point.
      if (b2DistanceSquared(a, b) <= kMinEdgeLength * kMinEdgeLength) {
        dropped = true;
        continue;
      }
      b2EdgeShape s;
      s.SetTwoSided(a, b);
      Add(s);
    }
  }
};

// --- Collider2D ----------------------------------------------------------------------------

Collider2D::~Collider2D() {
  // Set first so that nothing below can bring the collider back: the derived part is already
  // destroyed here, and building fixtures would call the pure virtual BuildShapes.
  m_releasing = true;
  RemoveFromWorld(true);
  // Each partner holds a pointer back to this collider, which would dangle if it were not erased.
  for (Collider2D* other : m_ignored)
    std::erase(other->m_ignored, this);
  m_ignored.clear();
}

void Collider2D::OnEnable() {
  AddToWorld();
}

void Collider2D::OnDisable() {
  RemoveFromWorld(false);
}

bool Collider2D::ShouldBeInWorld() const {
  return !m_releasing && isActiveAndEnabled();
}

// Searches from the collider's own object upwards and takes the first body found. A body that is
// being released is passed over, and the search goes on to the parents.
Rigidbody2D* Collider2D::FindBody() const {
  // Terrain puts hundreds of colliders on one object with no body: skip it without a look.
  for (const Transform* t = transform(); t; t = t->parent()) {
    if (!(t->gameObject()->componentKinds() & kKindBody)) continue;
    for (auto& c : t->gameObject()->components())
      if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && !rb->m_releasing) return rb;
  }
  return nullptr;
}

void Collider2D::AddToWorld() {
  // A non-negative m_index marks a collider that has already joined, so repeated calls do nothing.
  if (m_index >= 0 || !ShouldBeInWorld()) return;
  m_world = &PhysicsWorld::Get();
  // Box2D cannot create bodies or fixtures while it is stepping. Returning here leaves the
  // collider without a body of either kind, which CheckPose later takes as a reason to rebuild.
  if (m_world->world().IsLocked()) {
    Debug::LogError("PHYSICS: collider '" + gameObject()->name +
                    "' cannot join the world during the physics step");
    return;
  }
  Rigidbody2D* rb = FindBody();
  b2Body* body = rb ? rb->EnsureBody() : nullptr;
  const Transform* bodyObject = transform();
  if (body) {
    m_attached = rb;
    rb->Attach(this);
    bodyObject = rb->transform();
  } else {
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = ToB2(transform()->position());
    def.angle = transform()->eulerZ() * Mathf::Deg2Rad;
    m_ownBody = m_world->world().CreateBody(&def);
    body = m_ownBody;
  }
  m_layer = gameObject()->layer();
  m_world->AddCollider(this);
  // Must come before CreateFixtures, which reads m_map and m_radiusScale.
  UpdateMapping(bodyObject);
  CreateFixtures(body);
  if (m_attached) {
    m_attached->ApplyMass();
    body->SetAwake(true);
  } else {
    // A static body cannot be woken itself, so the world is asked to deal with its surroundings
    // instead.
    m_world->WakeAround(body);
  }
  Restamp();
}

void Collider2D::RemoveFromWorld(bool quiet) {
  if (m_index < 0) return;
  // Goes before the body is destroyed: Box2D frees a body's fixtures with it, which would leave
  // m_fixtures pointing at freed memory.
  DestroyFixtures();
  if (Rigidbody2D* rb = m_attached) {
    m_attached = nullptr;
    rb->Detach(this);
    rb->ApplyMass();
  }
  if (m_ownBody) {
    m_world->DestroyBody(m_ownBody);
    m_ownBody = nullptr;
  }
  m_world->RemoveCollider(this);
  if (!quiet) m_world->FlushIfIdle();
}

// The removal is quiet and the flush comes last, so exit notifications are delivered once the
// collider is back in place. m_world is null if it has never tried to join.
void Collider2D::Rebuild() {
  RemoveFromWorld(true);
  AddToWorld();
  if (m_world) m_world->FlushIfIdle();
}

void Collider2D::CreateFixtures(b2Body* body) {
  ShapeSink sink;
  sink.body = body;
  sink.map = m_map;
  sink.radiusScale = m_radiusScale;
  sink.out = &m_fixtures;
  sink.def.friction = m_friction;
  sink.def.restitution = m_bounciness;
  // Triggers carry no mass, so they do not move a body's centre of mass.
  sink.def.density = m_isTrigger ? 0.0f : 1.0f;
  sink.def.isSensor = m_isTrigger;
  sink.def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  BuildShapes(sink);
  if (sink.dropped)
    Debug::LogWarning("PHYSICS: '" + gameObject()->name +
                      "': part of a collider is too small to simulate at this scale; left out");
}

void Collider2D::DestroyFixtures() {
  if (m_fixtures.empty()) return;
  b2Body* body = m_fixtures.front()->GetBody();
  // Ending contacts reach the listener here, which queues their exits.
  auto fixtures = std::move(m_fixtures);
  // The list is emptied before any fixture is destroyed, so code reached while contacts end finds
  // no pointer to a fixture on its way out.
  m_fixtures.clear();
  for (b2Fixture* f : fixtures)
    body->DestroyFixture(f);
}

// Takes the object's origin and unit axes to world space, then into the body's frame. For a body
// at (1, 0) turned 90 degrees and an unrotated collider at (1, 2), the origin lands at (2, 0) and
// the local point (0.5, 0) at (2, -0.5).
bool Collider2D::UpdateMapping(const Transform* bodyObject) {
  const Transform* t = transform();
  const Vector3 o = t->TransformPoint({0, 0, 0});
  const Vector3 ex = t->TransformVector({1, 0, 0});
  const Vector3 ey = t->TransformVector({0, 1, 0});
  const Vector3 bp = bodyObject->position();
  const float th = bodyObject->eulerZ() * Mathf::Deg2Rad;
  const float cs = std::cos(th), sn = std::sin(th);
  // Into the body's frame: rotate by -th.
  float m[6] = {cs * ex.x + sn * ex.y,
                -sn * ex.x + cs * ex.y,
                cs * ey.x + sn * ey.y,
                -sn * ey.x + cs * ey.y,
                cs * (o.x - bp.x) + sn * (o.y - bp.y),
                -sn * (o.x - bp.x) + cs * (o.y - bp.y)};
  const Vector3 ls = t->lossyScale();
  const float rs = std::max(std::fabs(ls.x), std::fabs(ls.y));
  if (bodyObject == t &&
      std::fabs(m[1]) + std::fabs(m[2]) <= 1e-5f * (std::fabs(m[0]) + std::fabs(m[3]))) {
    // On the body's own object the map is its scale; rotating there and back only adds noise.
    m[0] = ls.x;
    m[1] = m[2] = 0;
    m[3] = ls.y;
  }
  // The tolerance grows with the value, so rounding noise does not recreate fixtures and break
  // contacts. An entry of 99 has to differ by more than 0.001 to count as changed.
  bool changed = std::fabs(rs - m_radiusScale) > 1e-5f * (1 + std::fabs(rs));
  for (int i = 0; i < 6; ++i)
    changed = changed || std::fabs(m[i] - m_map[i]) > 1e-5f * (1 + std::fabs(m[i]));
  std::copy(m, m + 6, m_map);
  m_radiusScale = rs;
  return changed;
}

void Collider2D::CheckPose() {
  Rigidbody2D* rb = FindBody();
  // Rebuilds when the nearest body is a different one, or when the collider has neither a
  // Rigidbody2D nor a static body of its own.
  if (rb != m_attached || (!rb && !m_ownBody)) {
    Rebuild();
    return;
  }
  const Transform* bodyObject = rb ? rb->transform() : transform();
  if (m_ownBody) {
    const b2Vec2 p = ToB2(transform()->position());
    const float angle = transform()->eulerZ() * Mathf::Deg2Rad;
    // Exact comparison works because the stored pose came from this same calculation; an object
    // that has not moved gives equal values.
    if (p != m_ownBody->GetPosition() || angle != m_ownBody->GetAngle()) {
      // Moving the static body keeps its fixtures, so a plain move or turn needs no rebuild.
      m_ownBody->SetTransform(p, angle);
      m_world->WakeAround(m_ownBody);
    }
  }
  // Reached by a change of scale, or by a collider that moved relative to its Rigidbody2D.
  if (UpdateMapping(bodyObject)) {
    b2Body* body = rb ? rb->m_body : m_ownBody;
    DestroyFixtures();
    CreateFixtures(body);
    if (rb) rb->ApplyMass();
    body->SetAwake(true);
  }
  Restamp();
}

void Collider2D::Restamp() {
  TakeStamp(m_stamp, transform());
}

bool Collider2D::ReplacePoints(std::vector<Vector2>& mine, std::vector<Vector2> points,
                               const std::string& error) {
  if (!error.empty()) {
    Debug::LogError("PHYSICS: '" + gameObject()->name + "': " + error);
    return false;
  }
  // Equal points count as success but skip the rebuild, so current contacts are not interrupted.
  if (points == mine) return true;
  mine = std::move(points);
  ShapeChanged();
  return true;
}

// The offset is added in local space, before the sink's map, so it scales and turns with the
// object.
std::vector<Vector2> Collider2D::OffsetPoints(const std::vector<Vector2>& points) const {
  std::vector<Vector2> moved = points;
  for (Vector2& p : moved)
    p += offset();
  return moved;
}

// Call it after the new value is stored, since BuildShapes reads the fields. Outside the world
// nothing is done: the value is picked up when the collider next joins.
void Collider2D::ShapeChanged() {
  if (m_index < 0) return;
  b2Body* body = m_attached ? m_attached->m_body : m_ownBody;
  DestroyFixtures();
  CreateFixtures(body);
  if (m_attached) m_attached->ApplyMass();
  body->SetAwake(true);
  if (!m_attached) m_world->WakeAround(body);
  m_world->FlushIfIdle();
}

void Collider2D::SetIsTrigger(bool trigger) {
  if (trigger == m_isTrigger) return;
  // The flag decides density as well as the sensor state, so the fixtures are recreated, not just
  // switched.
  m_isTrigger = trigger;
  ShapeChanged();
}

void Collider2D::SetOffset(Vector2 offset) {
  if (!Finite(offset)) {
    Debug::LogError("PHYSICS: '" + gameObject()->name + "': collider offset must be finite");
    return;
  }
  if (offset == m_offset) return;
  m_offset = offset;
  ShapeChanged();
}

void Collider2D::SetFriction(float friction) {
  if (!Finite(friction) || friction < 0) {
    Debug::LogError("PHYSICS: '" + gameObject()->name + "': friction must be >= 0");
    return;
  }
  if (friction == m_friction) return;
  m_friction = friction;
  for (b2Fixture* f : m_fixtures)
    f->SetFriction(friction);
  if (m_fixtures.empty()) return;
  // A contact keeps the friction mixed when it was created, so existing ones must be reset to feel
  // the change. The list covers the whole body, including sibling colliders, hence the owner test.
  // Setting 0.9 against a partner of 0.4 gives 0.6.
  for (b2ContactEdge* ce = m_fixtures.front()->GetBody()->GetContactList(); ce; ce = ce->next)
    if (ColliderOfFixture(ce->contact->GetFixtureA()) == this ||
        ColliderOfFixture(ce->contact->GetFixtureB()) == this)
      ce->contact->ResetFriction();
}

void Collider2D::SetBounciness(float bounciness) {
  if (!Finite(bounciness) || bounciness < 0 || bounciness > 1) {
    Debug::LogError("PHYSICS: '" + gameObject()->name + "': bounciness must be 0..1");
    return;
  }
  if (bounciness == m_bounciness) return;
  m_bounciness = bounciness;
  for (b2Fixture* f : m_fixtures)
    f->SetRestitution(bounciness);
  if (m_fixtures.empty()) return;
  // Existing contacts hold a mixed value here too. Since the larger one wins, setting 0.2 against
  // a partner of 0.5 leaves the contact at 0.5.
  for (b2ContactEdge* ce = m_fixtures.front()->GetBody()->GetContactList(); ce; ce = ce->next)
    if (ColliderOfFixture(ce->contact->GetFixtureA()) == this ||
        ColliderOfFixture(ce->contact->GetFixtureB()) == this)
      ce->contact->ResetRestitution();
}

Bounds Collider2D::bounds() const {
  if (m_fixtures.empty()) return {transform()->position(), {}};
  // Set from the first fixture below; zeroed so that GCC's -Os sees no read before it.
  b2AABB total;
  total.lowerBound.SetZero();
  total.upperBound.SetZero();
  for (size_t i = 0; i < m_fixtures.size(); ++i) {
    const b2Fixture* f = m_fixtures[i];
    const b2Shape* shape = f->GetShape();
    b2AABB box;
    // Child index 0 is enough: circles, polygons and single edges each have exactly one child.
    shape->ComputeAABB(&box, f->GetBody()->GetTransform(), 0);
    // Polygons and edges carry a thin contact skin; the bounds are those of the shape itself.
    if (shape->GetType() != b2Shape::e_circle) {
      const b2Vec2 skin(shape->m_radius, shape->m_radius);
      box.lowerBound += skin;
      box.upperBound -= skin;
    }
    if (i == 0)
      total = box;
    else
      total.Combine(box);
  }
  // Extents are half sizes: an unrotated 1 x 1 box gives 0.5 and 0.5.
  const b2Vec2 c = total.GetCenter(), e = total.GetExtents();
  return {{c.x, c.y, 0}, {e.x, e.y, 0}};
}

// Stricter than having joined: it is also false when every shape was too small to build, or when
// the body is disabled.
bool Collider2D::isInWorld() const {
  return !m_fixtures.empty() && m_fixtures.front()->GetBody()->IsEnabled();
}

// Triggers count as well. An edge has no inside, so an edge collider never contains a point.
bool Collider2D::OverlapPoint(Vector2 point) const {
  for (const b2Fixture* f : m_fixtures)
    if (f->TestPoint(ToB2(point))) return true;
  return false;
}

bool Collider2D::IsTouching(const Collider2D* other) const {
  return other && m_world && m_world->IsTouching(this, other);
}

void Collider2D::Bind(Binder<Collider2D>& b) {
  using namespace physics_binding;
  b.Field("isTrigger", &Collider2D::m_isTrigger);
  b.Custom("offset", WorldPosition(&Collider2D::m_offset));
  // These ranges repeat the limits in SetFriction and SetBounciness; keep them in step.
  b.Custom("friction", FloatIn(&Collider2D::m_friction, 0, INFINITY));
  b.Custom("bounciness", FloatIn(&Collider2D::m_bounciness, 0, 1));
  b.Custom("enabled", Enabled<Collider2D>());
}

// --- Shapes --------------------------------------------------------------------------------

void BoxCollider2D::SetSize(Vector2 size) {
  if (!Finite(size) || size.x <= 0 || size.y <= 0) {
    Debug::LogError("PHYSICS: '" + gameObject()->name + "': box size must be greater than 0");
    return;
  }
  if (size == m_size) return;
  m_size = size;
  ShapeChanged();
}

void BoxCollider2D::BuildShapes(ShapeSink& sink) const {
  // A 2 x 1 box with offset (1, 0) spans (0, -0.5) to (2, 0.5) in local space before mapping.
  sink.Box(offset(), m_size);
}

void BoxCollider2D::Bind(Binder<BoxCollider2D>& b) {
  b.Inherit<Collider2D>();
  // Size is a full width, so its limit is twice kWorldLimit, where a circle's radius gets
  // kWorldLimit itself.
  b.Custom("size", physics_binding::Checked<BoxCollider2D, Vector2>(
                       &BoxCollider2D::m_size, [](const Vector2& v) -> std::string {
                         if (!Finite(v) || v.x <= 0 || v.y <= 0)
                           return "expected a width and height > 0";
                         return detail::RangeError({v.x, v.y}, 2 * kWorldLimit, "size");
                       }));
}
REGISTER_COMPONENT(BoxCollider2D);

void CircleCollider2D::SetRadius(float radius) {
  if (!Finite(radius) || radius <= 0) {
    Debug::LogError("PHYSICS: '" + gameObject()->name + "': circle radius must be greater than 0");
    return;
  }
  if (radius == m_radius) return;
  m_radius = radius;
  ShapeChanged();
}

void CircleCollider2D::BuildShapes(ShapeSink& sink) const {
  sink.Circle(offset(), m_radius);
}

void CircleCollider2D::Bind(Binder<CircleCollider2D>& b) {
  b.Inherit<Collider2D>();
  b.Custom("radius", physics_binding::Checked<CircleCollider2D, float>(
                         &CircleCollider2D::m_radius, [](const float& r) -> std::string {
                           // The negated test also turns away NaN.
                           if (!(r > 0)) return "expected a number greater than 0";
                           return detail::RangeError({r}, kWorldLimit, "radius");
                         }));
}
REGISTER_COMPONENT(CircleCollider2D);

std::string PolygonCollider2D::CheckPoints(const std::vector<Vector2>& p) {
  const size_t n = p.size();
  if (n < 3) return "a polygon needs at least 3 points, got " + std::to_string(n);
  for (size_t i = 0; i < n; ++i)
    if (std::string e = detail::RangeError({p[i].x, p[i].y}, kWorldLimit, "point"); !e.empty())
      return "polygon point " + std::to_string(i) + ": " + e;
  // Twice the signed area, positive for counter-clockwise points. Its sign is used below so that
  // both windings pass the same convexity test.
  double area2 = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vector2 a = p[i], b = p[(i + 1) % n];
    area2 += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
  }
  if (std::fabs(area2) * 0.5 < 1e-6) return "the polygon has no area";
  const double sign = area2 > 0 ? 1 : -1;
  double turning = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vector2 a = p[i], b = p[(i + 1) % n], c = p[(i + 2) % n];
    const double e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - b.x, e2y = c.y - b.y;
    const double l1 = std::hypot(e1x, e1y), l2 = std::hypot(e2x, e2y);
    if (l1 < 1e-6 || l2 < 1e-6)
      return "polygon points " + std::to_string((i + 1) % n) + " and its neighbour coincide";
    const double cross = e1x * e2y - e1y * e2x;
    // Dividing the cross product by both lengths would give the sine of the turn, so the tolerance
    // does not depend on size. Points along a straight side turn by 0 and are accepted.
    if (cross * sign < -1e-6 * l1 * l2)
      return "the polygon is not convex (at point " + std::to_string((i + 1) % n) + ")";
    // Adds the signed angle of each turn. A square makes four turns of 90 degrees, 360 in all; a
    // five-pointed star makes five of 144, which is 720 and is rejected below.
    turning += std::atan2(cross, e1x * e2x + e1y * e2y);
  }
  // A star has only same-sided turns too, but winds around more than once.
  if (std::fabs(turning) > 2 * std::numbers::pi + 1e-3)
    return "the polygon is not convex (it crosses itself)";
  return "";
}

bool PolygonCollider2D::SetPoints(std::vector<Vector2> points) {
  // Checked before the call, because the points are moved away in it.
  const std::string error = CheckPoints(points);
  return ReplacePoints(m_points, std::move(points), error);
}

void PolygonCollider2D::BuildShapes(ShapeSink& sink) const {
  sink.Polygon(OffsetPoints(m_points));
}

void PolygonCollider2D::Bind(Binder<PolygonCollider2D>& b) {
  b.Inherit<Collider2D>();
  b.Custom("points", physics_binding::Checked<PolygonCollider2D, std::vector<Vector2>>(
                         &PolygonCollider2D::m_points, &PolygonCollider2D::CheckPoints));
}
REGISTER_COMPONENT(PolygonCollider2D);

namespace {
// Coinciding neighbours are accepted here; ShapeSink::Edges leaves out such segments when the
// shape is built.
std::string CheckEdgePoints(const std::vector<Vector2>& p) {
  if (p.size() < 2) return "an edge needs at least 2 points, got " + std::to_string(p.size());
  for (size_t i = 0; i < p.size(); ++i)
    if (std::string e = detail::RangeError({p[i].x, p[i].y}, kWorldLimit, "point"); !e.empty())
      return "edge point " + std::to_string(i) + ": " + e;
  return "";
}
}  // namespace

bool EdgeCollider2D::SetPoints(std::vector<Vector2> points) {
  const std::string error = CheckEdgePoints(points);
  return ReplacePoints(m_points, std::move(points), error);
}

void EdgeCollider2D::BuildShapes(ShapeSink& sink) const {
  sink.Edges(OffsetPoints(m_points));
}

void EdgeCollider2D::Bind(Binder<EdgeCollider2D>& b) {
  b.Inherit<Collider2D>();
  // The binding uses the same check as SetPoints, so loaded and scripted points obey one rule.
  b.Custom("points", physics_binding::Checked<EdgeCollider2D, std::vector<Vector2>>(
                         &EdgeCollider2D::m_points, &CheckEdgePoints));
}
REGISTER_COMPONENT(EdgeCollider2D);
