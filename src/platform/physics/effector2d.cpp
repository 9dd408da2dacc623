/*
 * Turns the overlaps of an object's trigger colliders into forces on other dynamic bodies.
 * Enabling puts the effector in the physics world's list and disabling or destruction takes it
 * out. Apply then walks the contacts Box2D already holds for each trigger's body, picks out the
 * colliders inside, and adds push, drag and angular drag to their bodies. Bind checks template
 * values at load, while Apply checks them again because game code can change the public fields
 * later.
 */
#include "platform/physics/effector2d.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics_binding.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody2d.h"

namespace {
// Order must follow the enum values: the parser stores a name's index as the value, so
// "InverseSquared" becomes 2.
const char* const kModeNames[] = {"Constant", "InverseLinear", "InverseSquared"};
const char* const kSelectionNames[] = {"Rigidbody", "Collider"};

Collider2D* ColliderOf(const b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

// Rejects NaN and infinity as well as negatives.
bool Usable(float v) {
  return std::isfinite(v) && v >= 0;
}
}  // namespace

PointEffector2D::~PointEffector2D() {
  if (m_index >= 0) m_world->RemoveEffector(this);
}

void PointEffector2D::OnEnable() {
  m_world = &PhysicsWorld::Get();
  if (m_index < 0) m_world->AddEffector(this);
}

void PointEffector2D::OnDisable() {
  if (m_index >= 0) m_world->RemoveEffector(this);
}

void PointEffector2D::Apply() {
  std::vector<const Collider2D*>& seen = m_seen;
  // Bad push settings turn off only the push; the loop still runs so that drag can act.
  const bool push = std::isfinite(forceMagnitude) && Usable(forceVariation) &&
                    std::isfinite(distanceScale) && distanceScale > 0;
  for (auto& comp : gameObject()->components()) {
    auto* source = dynamic_cast<Collider2D*>(comp.get());
    if (!source || !source->isTrigger() || source->m_fixtures.empty()) continue;
    b2Body* sourceBody = source->m_fixtures.front()->GetBody();
    const Vector2 origin =
        forceSource == EffectorSelection2D::Rigidbody && source->attachedRigidbody()
            ? FromB2(sourceBody->GetWorldCenter())
            : Vector2(source->transform()->TransformPoint(source->offset()));
    seen.clear();
    // Sensor contacts touching as of the last step; once per collider of another body.
    for (b2ContactEdge* ce = sourceBody->GetContactList(); ce; ce = ce->next) {
      b2Contact* contact = ce->contact;
      if (!contact->IsTouching()) continue;
      b2Fixture* fa = contact->GetFixtureA();
      b2Fixture* fb = contact->GetFixtureB();
      // The contact list belongs to the whole body, so contacts made by its other colliders are
      // dropped here.
      b2Fixture* theirs = ColliderOf(fa) == source ? fb : (ColliderOf(fb) == source ? fa : nullptr);
      if (!theirs || theirs->IsSensor()) continue;
      Collider2D* target = ColliderOf(theirs);
      b2Body* body = theirs->GetBody();
      if (!target || body == sourceBody || body->GetType() != b2_dynamicBody) continue;
      // A collider made of several fixtures has a contact for each, and without this check it
      // would be pushed once per fixture.
      if (std::find(seen.begin(), seen.end(), target) != seen.end()) continue;
      seen.push_back(target);

      const Vector2 point = forceTarget == EffectorSelection2D::Rigidbody
                                ? FromB2(body->GetWorldCenter())
                                : Vector2(target->transform()->TransformPoint(target->offset()));
      const Vector2 delta = point - origin;
      const float distance = delta.magnitude();
      // With the points practically together there is no direction to push in, and the divisions
      // below would blow up.
      if (push && distance > 1e-6f) {
        float magnitude = forceMagnitude;
        if (forceVariation > 0) magnitude += Random::Range(-forceVariation, forceVariation);
        const float d = distance * distanceScale;
        if (forceMode == EffectorForceMode2D::InverseLinear)
          magnitude /= d;
        else if (forceMode == EffectorForceMode2D::InverseSquared)
          magnitude /= d * d;
        // Dividing by distance makes delta a unit direction. With forceMagnitude 10, no variation,
        // distance 4 and scale 0.5, d is 2: InverseLinear gives 5 N, InverseSquared 2.5 N.
        const b2Vec2 force = ToB2(delta * (magnitude / distance));
        // A tiny d can overflow the quotient, and a non-finite force would corrupt the body's
        // velocity.
        if (std::isfinite(force.x) && std::isfinite(force.y)) {
          if (forceTarget == EffectorSelection2D::Rigidbody)
            body->ApplyForceToCenter(force, true);
          else
            body->ApplyForce(force, ToB2(point), true);
        }
      }
      // Scaling by mass makes the slowdown independent of it: drag 2 at 3 m/s decelerates by 6
      // m/s².
      if (Usable(drag) && drag > 0)
        body->ApplyForceToCenter(-drag * body->GetMass() * body->GetLinearVelocity(), true);
      if (Usable(angularDrag) && angularDrag > 0)
        body->ApplyTorque(-angularDrag * body->GetInertia() * body->GetAngularVelocity(), true);
    }
  }
}

void PointEffector2D::Bind(Binder<PointEffector2D>& b) {
  using namespace physics_binding;
  using E = PointEffector2D;
  b.Custom("forceMagnitude", FloatIn(&E::forceMagnitude, -INFINITY, INFINITY));
  b.Custom("forceVariation", FloatIn(&E::forceVariation, 0, INFINITY));
  b.Custom("distanceScale", Positive(&E::distanceScale));
  b.Custom("forceMode", Enum(&E::forceMode, kModeNames));
  b.Custom("forceSource", Enum(&E::forceSource, kSelectionNames));
  b.Custom("forceTarget", Enum(&E::forceTarget, kSelectionNames));
  b.Custom("drag", FloatIn(&E::drag, 0, INFINITY));
  b.Custom("angularDrag", FloatIn(&E::angularDrag, 0, INFINITY));
  b.Custom("enabled", Enabled<E>());
}
REGISTER_COMPONENT(PointEffector2D);
