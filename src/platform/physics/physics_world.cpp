/*
 * Keeps a Box2D world and the engine's objects in agreement and turns contact callbacks into
 * component calls. Poses flow in through SyncTransforms, which compares stored change counters
 * with the live transforms, and out through WriteBack, whose writes are stamped so that the next
 * sync does not read them as moves. Contact callbacks only append to m_events; Flush later drains
 * them into m_pairs, which counts touching contacts per collider pair, and calls the components
 * from there. m_inStep and m_flushing hold a flush back while a step or another delivery is
 * running. The queries read the Box2D world directly and settle ties by instance id.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <climits>

#include "platform/core/log.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/effector2d.h"
#include "platform/physics/joint2d.h"
#include "platform/physics/rigidbody2d.h"

// --- Stamps --------------------------------------------------------------------------------

void TakeStamp(PoseStamp& stamp, const Transform* t) {
  stamp.clear();
  for (; t; t = t->parent())
    stamp.emplace_back(t, t->changeCount());
}

// Walks the live chain and the stamp side by side, so a move, a new parent or a longer chain shows
// up as a mismatch on the way.
bool StampChanged(const PoseStamp& stamp, const Transform* t) {
  size_t i = 0;
  for (; t; t = t->parent(), ++i)
    if (i >= stamp.size() || stamp[i].first != t || stamp[i].second != t->changeCount())
      return true;
  // Catches a chain that became shorter: with three stamped entries and two live transforms, i
  // ends at 2 and the result is true.
  return i != stamp.size();
}

namespace {
bool ObjectMarked(const GameObject* o) {
  for (const Transform* t = o->transform(); t; t = t->parent())
    if (t->gameObject()->IsDestroying()) return true;
  return false;
}

// User data of zero gives null, which callers read as a fixture with no collider behind it.
Collider2D* ColliderOf(const b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

Rigidbody2D* BodyOf(const b2Body* b) {
  return reinterpret_cast<Rigidbody2D*>(const_cast<b2Body*>(b)->GetUserData().pointer);
}

}  // namespace

bool MarkedForDestruction(const Component* c) {
  return c->IsDestroying() || ObjectMarked(c->gameObject());
}

// --- The world -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : m_world(b2Vec2(0.0f, -9.81f)) {
  // All bits set: until told otherwise, each of the 32 layers collides with every layer, itself
  // included.
  for (auto& row : m_collides)
    row = ~0u;
  m_world.SetContactListener(this);
  m_world.SetContactFilter(this);
  m_world.SetDestructionListener(this);
}

PhysicsWorld::~PhysicsWorld() {
  // Components are gone by now (the engine destroys objects before systems); b2World frees the
  // rest without callbacks.
  m_world.SetContactListener(nullptr);
  m_world.SetContactFilter(nullptr);
  m_world.SetDestructionListener(nullptr);
}

PhysicsWorld& PhysicsWorld::Get() {
  return Engine::Get().GetSystem<PhysicsWorld>();
}

// Made on first use and then kept for the life of the world. The first call must come outside a
// step, because Box2D cannot create bodies while locked.
b2Body* PhysicsWorld::ground() {
  if (!m_ground) {
    b2BodyDef def;
    m_ground = m_world.CreateBody(&def);
  }
  return m_ground;
}

// m_index is the body's slot in m_bodies. It lets RemoveBody find the entry without a search and
// stays valid until Compact renumbers the list. The other three lists work the same way.
void PhysicsWorld::AddBody(Rigidbody2D* b) {
  b->m_index = static_cast<int>(m_bodies.size());
  m_bodies.push_back(b);
}
void PhysicsWorld::RemoveBody(Rigidbody2D* b) {
  // A negative index means not registered, so a second removal does nothing.
  if (b->m_index < 0) return;
  // The slot is emptied, not erased: the indices of later entries stay right, and a loop running
  // over the list is not upset. Every loop over these lists must therefore skip nulls until
  // Compact has run.
  m_bodies[static_cast<size_t>(b->m_index)] = nullptr;
  b->m_index = -1;
  m_dirty = true;
}
void PhysicsWorld::AddCollider(Collider2D* c) {
  c->m_index = static_cast<int>(m_colliders.size());
  m_colliders.push_back(c);
}
void PhysicsWorld::RemoveCollider(Collider2D* c) {
  if (c->m_index < 0) return;
  m_colliders[static_cast<size_t>(c->m_index)] = nullptr;
  c->m_index = -1;
  m_dirty = true;
}
void PhysicsWorld::AddEffector(PointEffector2D* e) {
  e->m_index = static_cast<int>(m_effectors.size());
  m_effectors.push_back(e);
}
void PhysicsWorld::RemoveEffector(PointEffector2D* e) {
  if (e->m_index < 0) return;
  m_effectors[static_cast<size_t>(e->m_index)] = nullptr;
  e->m_index = -1;
  m_dirty = true;
}
void PhysicsWorld::AddJoint(Joint2D* j) {
  j->m_index = static_cast<int>(m_joints.size());
  m_joints.push_back(j);
}
void PhysicsWorld::RemoveJoint(Joint2D* j) {
  if (j->m_index < 0) return;
  m_joints[static_cast<size_t>(j->m_index)] = nullptr;
  j->m_index = -1;
  m_dirty = true;
}

// Closes the gaps left by removals, keeping the order, and renumbers what remains: [A, null, C]
// becomes [A, C] and C's index goes from 2 to 1. Must not run while one of the lists is being
// walked.
void PhysicsWorld::Compact() {
  if (!m_dirty) return;
  auto squeeze = [](auto& list) {
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    for (size_t i = 0; i < list.size(); ++i)
      list[i]->m_index = static_cast<int>(i);
  };
  squeeze(m_bodies);
  squeeze(m_colliders);
  squeeze(m_effectors);
  squeeze(m_joints);
  m_dirty = false;
}

// Box2D ends the body's contacts and reports its joints and remaining fixtures through the
// callbacks below, so exits may be queued here. They are not flushed by this call.
void PhysicsWorld::DestroyBody(b2Body* body) {
  if (m_world.IsLocked()) {
    // Nothing outside this file runs during a step, so this is a bug in the physics code.
    Debug::LogError("PHYSICS: a body was destroyed during the physics step; it is left in place");
    return;
  }
  m_world.DestroyBody(body);
}

// Uses two passes: the contact list knows the neighbours from before the jump, and the box query
// finds sleeping bodies at the new place that have no contact with this body yet.
void PhysicsWorld::WakeAround(b2Body* body) {
  for (b2ContactEdge* ce = body->GetContactList(); ce; ce = ce->next)
    ce->other->SetAwake(true);
  struct Waker : b2QueryCallback {
    b2Body* self;
    bool ReportFixture(b2Fixture* f) override {
      b2Body* b = f->GetBody();
      if (b != self && b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
      return true;
    }
  } waker;
  // A chain shape has one child, and one box, per edge, hence the inner loop over children.
  waker.self = body;
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
    for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i)
      m_world.QueryAABB(&waker, f->GetAABB(i));
}

void PhysicsWorld::OnSceneUnloaded() {
  // Every object of the old scene is gone; their events were delivered or read as null.
  m_events.erase(std::remove_if(m_events.begin(), m_events.end(),
                                [](const ContactEvent& e) { return !e.a.get() || !e.b.get(); }),
                 m_events.end());
}

// --- The step ------------------------------------------------------------------------------

void PhysicsWorld::FixedStep() {
  // Holds back notifications until the end of the step, and tells SyncTransforms that it is nested
  // and must leave the flag alone.
  m_inStep = true;
  Compact();
  SyncTransforms(true);
  // Index loops re-read the size each time round, so they stay valid if a call adds to the list.
  for (size_t i = 0; i < m_joints.size(); ++i)
    if (Joint2D* j = m_joints[i]; j && j->m_pending) j->TryCreate();
  for (size_t i = 0; i < m_effectors.size(); ++i)
    if (PointEffector2D* e = m_effectors[i]) e->Apply();
  // Taken after the effectors, which may wake bodies, and before the step, which may put them to
  // sleep. WriteBack needs it to save the last pose of a body that fell asleep in this step.
  for (Rigidbody2D* b : m_bodies)
    if (b) b->m_wasAwake = b->m_body->IsAwake();

  m_world.Step(Time::fixedDeltaTime(), kVelocityIterations, kPositionIterations);

  WriteBack();
  // Cleared before delivery so that handlers see an idle world; m_flushing then guards against
  // nested flushes.
  m_inStep = false;
  Flush(true);
}

void PhysicsWorld::SyncTransforms(bool allowDrive) {
  // Only the outermost caller clears the flag and flushes. Inside FixedStep the flag is already
  // set, so events wait for the flush at the end of the step.
  const bool outer = !m_inStep;
  m_inStep = true;
  for (size_t i = 0; i < m_bodies.size(); ++i) {
    Rigidbody2D* b = m_bodies[i];
    // A disabled body keeps its old stamp, so a move made meanwhile is still noticed by the first
    // sync after it is enabled.
    if (!b || !b->m_body->IsEnabled()) continue;
    if (StampChanged(b->m_stamp, b->transform())) b->TakeTransform(allowDrive);
  }
  for (size_t i = 0; i < m_colliders.size(); ++i) {
    Collider2D* c = m_colliders[i];
    if (!c) continue;
    const int layer = c->gameObject()->layer();
    // Layer changes are found by polling. m_layer is the layer that filters and queries go by, so
    // a change has no effect on them before this point.
    if (layer != c->m_layer) {
      c->m_layer = layer;
      Refilter(c);
    }
    if (StampChanged(c->m_stamp, c->transform())) c->CheckPose();
  }
  if (outer) {
    m_inStep = false;
    FlushIfIdle();
  }
}

void PhysicsWorld::WriteBack() {
  m_writeList.clear();
  // Tracks the range of depths so that the sort can be skipped when all bodies sit equally deep,
  // as when all are root objects. With an empty list the two differ, and sorting nothing is
  // harmless.
  int minDepth = INT_MAX, maxDepth = 0;
  for (Rigidbody2D* b : m_bodies) {
    if (!b) continue;
    b2Body* body = b->m_body;
    // A request to jump holds for one step only; from the next sync on, a kinematic body may be
    // driven again.
    b->m_jumpNext = false;
    if (b->m_driven) {
      // The transform is where the body was driven to; it keeps its own velocity.
      body->SetLinearVelocity(ToB2(b->m_savedVelocity));
      body->SetAngularVelocity(b->m_savedAngular);
      b->m_driven = false;
      continue;
    }
    if (!body->IsEnabled() || body->GetType() == b2_staticBody) continue;
    // Skips only bodies asleep both before and after the step. One that fell asleep during it may
    // have moved first, so it is still written.
    if (!b->m_wasAwake && !body->IsAwake()) continue;
    // A kinematic body moves by its velocity alone, so with none it has no new pose to write.
    if (body->GetType() == b2_kinematicBody && body->GetLinearVelocity().LengthSquared() == 0 &&
        body->GetAngularVelocity() == 0)
      continue;
    // The stamp has one entry per transform up to the root: 1 for a root object, 2 for its child.
    // A parent is thus shallower than anything below it.
    const int depth = static_cast<int>(b->m_stamp.size());
    minDepth = std::min(minDepth, depth);
    maxDepth = std::max(maxDepth, depth);
    m_writeList.emplace_back(depth, b);
  }
  // A parent body's pose moves its children's transforms: write parents first.
  if (minDepth != maxDepth)
    std::stable_sort(m_writeList.begin(), m_writeList.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
  // Each child writes its own world pose after its parent's. In the reverse order, the parent's
  // write would carry the child away from the pose just given to it.
  for (auto& [depth, b] : m_writeList)
    b->WriteTransform();
}

// --- Layers and pairs ----------------------------------------------------------------------

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
  // ba is the bit for layer b, set in row a, and bb the reverse, so the matrix stays symmetric.
  // SetLayersCollide(2, 5, false) clears bit 5 of row 2 and bit 2 of row 5. Both layers must be
  // from 0 to 31, as they serve as array index and shift.
  const uint32_t ba = 1u << b, bb = 1u << a;
  const uint32_t oldA = m_collides[a], oldB = m_collides[b];
  if (collide) {
    m_collides[a] |= ba;
    m_collides[b] |= bb;
  } else {
    m_collides[a] &= ~ba;
    m_collides[b] &= ~bb;
  }
  // Re-filtering wakes bodies, so a call that changes nothing must stop here.
  if (oldA == m_collides[a] && oldB == m_collides[b]) return;
  for (Collider2D* c : m_colliders)
    if (c && (c->m_layer == a || c->m_layer == b)) Refilter(c);
}

void PhysicsWorld::Refilter(Collider2D* c) {
  if (m_world.IsLocked()) return;
  for (b2Fixture* f : c->m_fixtures)
    f->Refilter();
  // The first fixture's body stands for all of them. A collider without fixtures has no contacts
  // to re-check.
  b2Body* body = c->m_fixtures.empty() ? nullptr : c->m_fixtures.front()->GetBody();
  if (!body) return;
  // A contact that is about to end must not leave a sleeping body hanging in the air.
  body->SetAwake(true);
  for (b2ContactEdge* ce = body->GetContactList(); ce; ce = ce->next)
    ce->other->SetAwake(true);
}

// Replaces Box2D's own category and mask test. Fixtures without a collider behind them collide
// with everything.
bool PhysicsWorld::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
  const Collider2D* a = ColliderOf(fa);
  const Collider2D* b = ColliderOf(fb);
  if (!a || !b) return true;
  if (!LayersCollide(a->m_layer, b->m_layer)) return false;
  // Only a's list is searched, and Box2D may pass the pair either way round, so an ignore has to
  // be stored on both colliders to hold.
  if (!a->m_ignored.empty() &&
      std::find(a->m_ignored.begin(), a->m_ignored.end(), b) != a->m_ignored.end())
    return false;
  return true;
}

// Answers from the pairs already processed, not from Box2D's live contacts, so a contact still
// waiting in m_events does not count yet. The order of the arguments is irrelevant: ids 9 and 4
// give the key (4, 9).
bool PhysicsWorld::IsTouching(const Collider2D* a, const Collider2D* b) const {
  uint64_t ia = a->GetInstanceID(), ib = b->GetInstanceID();
  return m_pairs.count(PairKey{std::min(ia, ib), std::max(ia, ib)}) > 0;
}

// --- Box2D callbacks -------------------------------------------------------------------------

void PhysicsWorld::BeginContact(b2Contact* contact) {
  Queue(contact, true);
}

// Unlike a begin, this can also arrive outside a step, when a body is disabled or destroyed or
// changes type. That is why such code calls FlushIfIdle afterwards.
void PhysicsWorld::EndContact(b2Contact* contact) {
  Queue(contact, false);
}

// Called when a joint dies because one of its bodies was destroyed. Box2D frees the joint right
// after, so the pointer has to go now.
void PhysicsWorld::SayGoodbye(b2Joint* joint) {
  if (auto* j = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer)) {
    j->m_joint = nullptr;
    j->m_broken = true;
  }
}

// Called for fixtures that are destroyed along with their body; dropping them here keeps
// m_fixtures free of dangling pointers.
void PhysicsWorld::SayGoodbye(b2Fixture* fixture) {
  if (Collider2D* c = ColliderOf(fixture)) {
    auto& list = c->m_fixtures;
    list.erase(std::remove(list.begin(), list.end(), fixture), list.end());
  }
}

void PhysicsWorld::Queue(b2Contact* contact, bool begin) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  Collider2D* ca = ColliderOf(fa);
  Collider2D* cb = ColliderOf(fb);
  if (!ca || !cb) return;
  // The collider with the lower id always becomes a, so begin and end events of a pair share one
  // key whichever way Box2D orders the fixtures.
  const bool swap = ca->GetInstanceID() > cb->GetInstanceID();
  if (swap) {
    std::swap(fa, fb);
    std::swap(ca, cb);
  }
  ContactEvent& e = m_events.emplace_back();
  e.keyA = ca->GetInstanceID();
  e.keyB = cb->GetInstanceID();
  e.a = ca;
  e.b = cb;
  // Recorded now because a collider may belong to another body by the time of delivery. Null when
  // no Rigidbody2D stands behind the Box2D body.
  e.rbA = BodyOf(fa->GetBody());
  e.rbB = BodyOf(fb->GetBody());
  e.begin = begin;
  e.sensor = fa->IsSensor() || fb->IsSensor();
  // For a contact found at the start of the step, these are the speeds before the solver changes
  // them, which is what an impact handler wants to know.
  e.velA = fa->GetBody()->GetLinearVelocity();
  e.velB = fb->GetBody()->GetLinearVelocity();
  // Sensors have no manifold. A Box2D manifold holds at most two points, which is the size of the
  // event's arrays.
  if (begin && !e.sensor && contact->GetManifold()->pointCount > 0) {
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    e.pointCount = contact->GetManifold()->pointCount;
    for (int i = 0; i < e.pointCount; ++i) {
      e.points[i] = wm.points[i];
      e.separations[i] = wm.separations[i];
    }
    // Box2D's normal runs from its fixture A to its fixture B, so it is turned round when the two
    // were swapped.
    e.normal = swap ? -wm.normal : wm.normal;
  }
}

// --- Notifications ---------------------------------------------------------------------------

void PhysicsWorld::FlushIfIdle() {
  if (!m_inStep) Flush(false);
}

void PhysicsWorld::Flush(bool withStays) {
  // A handler may cause another flush. It returns here, and the Drain loop already running picks
  // up the new events.
  if (m_flushing) return;
  m_flushing = true;
  // Runs before the stays, so a pair that just ended gets none, while a trigger pair that just
  // began gets its enter and its first stay in the same flush.
  Drain();
  if (withStays) {
    // Handlers may add or remove pairs, so the keys are copied first and each one is looked up
    // again before use.
    m_stayKeys.clear();
    for (auto& [key, pair] : m_pairs)
      if (pair.sensor) m_stayKeys.push_back(key);
    for (size_t i = 0; i < m_stayKeys.size(); ++i) {
      auto it = m_pairs.find(m_stayKeys[i]);
      if (it == m_pairs.end()) continue;
      ContactEvent e;
      e.a = it->second.a;
      e.b = it->second.b;
      Collider2D* a = e.a.get();
      Collider2D* b = e.b.get();
      if (!a || !b) continue;
      e.rbA = a->m_attached;
      e.rbB = b->m_attached;
      Deliver(Phase::Stay, true, e);
      // Delivers what the stay handlers caused before the next stay, so a pair ended by one
      // handler is gone when its turn comes.
      Drain();
    }
  }
  m_flushing = false;
}

void PhysicsWorld::Drain() {
  while (!m_events.empty()) {
    // Handlers can queue new events while the batch is worked through; these land in m_events and
    // the outer loop takes them next. Both vectors keep their memory for reuse.
    m_batch.swap(m_events);
    m_events.clear();
    // Independent of Box2D's internal order; within a pair, in the order things happened.
    std::stable_sort(m_batch.begin(), m_batch.end(),
                     [](const ContactEvent& x, const ContactEvent& y) {
                       // Keys (3, 9), (2, 7) and (3, 5) are handled as (2, 7), (3, 5), (3, 9).
                       return x.keyA != y.keyA ? x.keyA < y.keyA : x.keyB < y.keyB;
                     });
    for (size_t i = 0; i < m_batch.size(); ++i)
      Process(m_batch[i]);
    m_batch.clear();
  }
}

// Reduces contacts between fixtures to one enter and one exit per collider pair. If two fixtures
// of a collider land on a box and leave again, the count runs 1, 2, 1, 0: enter goes out at the
// first begin and exit at the last end.
void PhysicsWorld::Process(const ContactEvent& e) {
  const PairKey key{e.keyA, e.keyB};
  if (e.begin) {
    auto [it, fresh] = m_pairs.try_emplace(key);
    if (!fresh) {
      ++it->second.count;
      return;
    }
    it->second.count = 1;
    it->second.sensor = e.sensor;
    it->second.a = e.a;
    it->second.b = e.b;
    Deliver(Phase::Enter, e.sensor, e);
    return;
  }
  auto it = m_pairs.find(key);
  // An end for a pair that is not on record is dropped.
  if (it == m_pairs.end()) return;
  if (--it->second.count > 0) return;
  // Taken from the enter, so a pair that entered as a trigger also exits as one, even if a
  // collider changed in between.
  const bool sensor = it->second.sensor;
  // Erased before delivery, so IsTouching is already false inside an exit handler; in the same
  // way, it is already true inside an enter handler.
  m_pairs.erase(it);
  Deliver(Phase::Exit, sensor, e);
}

// The side with the lower id is told first. Each side checks the colliders again, so if the first
// one destroys a collider the second hears nothing.
void PhysicsWorld::Deliver(Phase phase, bool sensor, const ContactEvent& e) {
  DeliverSide(phase, sensor, e, true);
  DeliverSide(phase, sensor, e, false);
}

void PhysicsWorld::DeliverSide(Phase phase, bool sensor, const ContactEvent& e, bool selfIsA) {
  const Ref<Collider2D>& selfRef = selfIsA ? e.a : e.b;
  const Ref<Collider2D>& otherRef = selfIsA ? e.b : e.a;
  Collider2D* self = selfRef.get();
  Collider2D* other = otherRef.get();
  if (!self || !other) return;
  Rigidbody2D* selfBody = (selfIsA ? e.rbA : e.rbB).get();
  Rigidbody2D* otherBody = (selfIsA ? e.rbB : e.rbA).get();

  m_recipients.clear();
  GameObject* objects[2] = {self->gameObject(), selfBody ? selfBody->gameObject() : nullptr};
  // A collider on the body's own object would otherwise be notified twice.
  if (objects[1] == objects[0]) objects[1] = nullptr;
  for (GameObject* o : objects) {
    if (!o || !o->activeInHierarchy() || ObjectMarked(o)) continue;
    // Kept as Refs and collected before the first call, because handlers may add or destroy
    // components while the calls go out.
    for (auto& c : o->components())
      m_recipients.emplace_back(c.get());
  }
  if (m_recipients.empty()) return;

  Collision2D col;
  if (!sensor) {
    GameObject* otherObject = otherBody ? otherBody->gameObject() : other->gameObject();
    col.gameObject = otherObject;
    col.transform = otherObject->transform();
    col.collider = other;
    col.otherCollider = self;
    col.rigidbody = otherBody;
    col.otherRigidbody = selfBody;
    // Velocity of the other side as seen from this one. With a moving at (3, 0) and b at rest, a
    // receives (-3, 0) and b receives (3, 0).
    const b2Vec2 rel = selfIsA ? e.velB - e.velA : e.velA - e.velB;
    col.relativeVelocity = FromB2(rel);
    if (phase == Phase::Enter) {
      col.contactCount = e.pointCount;
      for (int i = 0; i < e.pointCount; ++i) {
        ContactPoint2D& cp = col.contacts[i];
        cp.point = FromB2(e.points[i]);
        // The stored normal points from a to b; each receiver gets it pointing from the other
        // collider towards itself.
        cp.normal = FromB2(selfIsA ? -e.normal : e.normal);
        cp.separation = e.separations[i];
        cp.relativeVelocity = col.relativeVelocity;
        cp.collider = other;
        cp.otherCollider = self;
        cp.rigidbody = otherBody;
        cp.otherRigidbody = selfBody;
      }
    }
  }

  for (size_t i = 0; i < m_recipients.size(); ++i) {
    Component* c = m_recipients[i].get();
    // Checked again for each call, since an earlier handler may have destroyed this component or
    // switched its object off.
    if (!c || c->IsDestroying() || !c->gameObject()->activeInHierarchy()) continue;
    // An earlier call may have destroyed either collider at once: stop, the pointers are gone.
    if (!selfRef.get() || !otherRef.get()) return;
    if (sensor) {
      switch (phase) {
        case Phase::Enter:
          c->OnTriggerEnter2D(other);
          break;
        case Phase::Stay:
          c->OnTriggerStay2D(other);
          break;
        case Phase::Exit:
          c->OnTriggerExit2D(other);
          break;
      }
    } else if (phase == Phase::Enter) {
      c->OnCollisionEnter2D(col);
    } else if (phase == Phase::Exit) {
      c->OnCollisionExit2D(col);
    }
  }
}

// --- Queries -------------------------------------------------------------------------------

bool PhysicsWorld::Visible(const Collider2D* c, int mask) const {
  if (!c || !((static_cast<uint32_t>(mask) >> c->m_layer) & 1u)) return false;
  return queriesHitDestroying || !MarkedForDestruction(c);
}

namespace {
// Orders by instance id, so results do not depend on the order in which Box2D's tree reports
// fixtures.
bool ByCreation(const Collider2D* x, const Collider2D* y) {
  return x->GetInstanceID() < y->GetInstanceID();
}
}  // namespace

std::vector<Collider2D*> PhysicsWorld::OverlapCircle(Vector2 centre, float radius, int mask) {
  std::vector<Collider2D*> out;
  if (!Finite(centre) || !Finite(radius) || radius < 0) return out;
  struct Query : b2QueryCallback {
    const PhysicsWorld* world;
    b2CircleShape circle;
    b2Transform identity;
    int mask;
    std::vector<Collider2D*>* out;
    bool ReportFixture(b2Fixture* f) override {
      Collider2D* c = ColliderOf(f);
      if (!world->Visible(c, mask)) return true;
      // A collider with several fixtures is listed once.
      if (!out->empty() && std::find(out->begin(), out->end(), c) != out->end()) return true;
      // The tree only compares boxes, which Box2D keeps a little larger than the shapes, so the
      // shapes themselves still have to be tested. The circle is already in world space, hence the
      // identity transform.
      if (b2TestOverlap(&circle, 0, f->GetShape(), 0, identity, f->GetBody()->GetTransform()))
        out->push_back(c);
      return true;
    }
  } q;
  q.world = this;
  q.circle.m_p = ToB2(centre);
  q.circle.m_radius = radius;
  q.identity.SetIdentity();
  q.mask = mask;
  q.out = &out;
  b2AABB box;
  box.lowerBound = ToB2(centre - Vector2{radius, radius});
  box.upperBound = ToB2(centre + Vector2{radius, radius});
  m_world.QueryAABB(&q, box);
  std::sort(out.begin(), out.end(), ByCreation);
  return out;
}

// Returns the overlapping collider with the lowest id that `wanted` accepts. A null result with
// *overlapsAny set means that something overlapped but none of it was wanted.
Collider2D* PhysicsWorld::OverlapCircleFirst(Vector2 centre, float radius, int mask,
                                             const std::function<bool(const Collider2D&)>& wanted,
                                             bool* overlapsAny) {
  if (overlapsAny) *overlapsAny = false;
  if (!Finite(centre) || !Finite(radius) || radius < 0) return nullptr;
  // The fixtures whose boxes meet the circle's box, in creation order of their colliders (a
  // collider's fixtures side by side); shapes are then tested only as far as the answer needs.
  struct Candidate {
    Collider2D* collider;
    b2Fixture* fixture;
  };
  struct Query : b2QueryCallback {
    const PhysicsWorld* world;
    int mask;
    std::vector<Candidate> found;
    bool ReportFixture(b2Fixture* f) override {
      Collider2D* c = ColliderOf(f);
      if (world->Visible(c, mask)) found.push_back({c, f});
      return true;
    }
  } q;
  q.world = this;
  q.mask = mask;
  b2AABB box;
  box.lowerBound = ToB2(centre - Vector2{radius, radius});
  box.upperBound = ToB2(centre + Vector2{radius, radius});
  m_world.QueryAABB(&q, box);
  std::sort(q.found.begin(), q.found.end(), [](const Candidate& x, const Candidate& y) {
    return ByCreation(x.collider, y.collider);
  });

  b2CircleShape circle;
  circle.m_p = ToB2(centre);
  circle.m_radius = radius;
  b2Transform identity;
  identity.SetIdentity();
  bool any = false;
  for (size_t i = 0; i < q.found.size();) {
    Collider2D* c = q.found[i].collider;
    size_t end = i + 1;
    while (end < q.found.size() && q.found[end].collider == c)
      ++end;
    // Asked before the shape test, so `wanted` may be called for colliders that turn out not to
    // overlap.
    const bool want = wanted(*c);
    // Once something overlaps, an unwanted collider can change nothing.
    bool overlaps = false;
    // With unwanted A and B followed by wanted C, A is tested; if it overlaps, B is skipped and C
    // is tested next.
    if (want || !any)
      for (size_t k = i; k < end && !overlaps; ++k)
        overlaps = b2TestOverlap(&circle, 0, q.found[k].fixture->GetShape(), 0, identity,
                                 q.found[k].fixture->GetBody()->GetTransform());
    i = end;
    if (!overlaps) continue;
    any = true;
    if (overlapsAny) *overlapsAny = true;
    if (want) return c;
  }
  return nullptr;
}

Collider2D* PhysicsWorld::OverlapPoint(Vector2 point, int mask) {
  if (!Finite(point)) return nullptr;
  struct Query : b2QueryCallback {
    const PhysicsWorld* world;
    b2Vec2 p;
    int mask;
    Collider2D* best = nullptr;
    bool ReportFixture(b2Fixture* f) override {
      Collider2D* c = ColliderOf(f);
      if (!world->Visible(c, mask)) return true;
      // Skips the exact test when a collider with a lower id has already matched.
      if (best && !ByCreation(c, best)) return true;
      if (f->TestPoint(p)) best = c;
      return true;
    }
  } q;
  q.world = this;
  q.p = ToB2(point);
  q.mask = mask;
  b2AABB box;
  box.lowerBound = q.p;
  box.upperBound = q.p;
  m_world.QueryAABB(&q, box);
  return q.best;
}

RaycastHit2D PhysicsWorld::Raycast(Vector2 origin, Vector2 direction, float distance, int mask) {
  RaycastHit2D hit;
  // An infinite distance is allowed and is cut to kMaxRay below.
  if (!Finite(origin) || !Finite(direction) || std::isnan(distance) || distance < 0) return hit;
  const float len = direction.magnitude();
  if (!(len > 0)) return hit;
  const Vector2 dir = direction / len;
  // Box2D does not report a ray that starts inside a shape: look for one first.
  if (Collider2D* inside = OverlapPoint(origin, mask)) {
    hit.collider = inside;
    hit.point = origin;
    hit.normal = -dir;
    hit.distance = 0;
    hit.fraction = 0;
  } else {
    // Far enough for any level, near enough to keep float precision along the ray.
    constexpr float kMaxRay = 1e5f;
    const float reach = std::min(distance, kMaxRay);
    // A distance of 0 still gets the inside test above but casts no ray, as Box2D needs one with
    // some length.
    if (!(reach > 0)) return hit;
    struct Cast : b2RayCastCallback {
      const PhysicsWorld* world;
      int mask;
      Collider2D* best = nullptr;
      // Above any real fraction, which runs from 0 to 1, so the first hit is taken.
      float bestFraction = 2;
      b2Vec2 point, normal;
      float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override {
        Collider2D* c = ColliderOf(f);
        // Tells Box2D to ignore this fixture and carry on with the ray unchanged.
        if (!world->Visible(c, mask)) return -1;
        if (fraction < bestFraction || (fraction == bestFraction && ByCreation(c, best))) {
          best = c;
          bestFraction = fraction;
          point = p;
          normal = n;
        }
        // Shortens the ray to this hit, so anything farther away is no longer reported. Hits at
        // the same fraction go to the lower id.
        return fraction;
      }
    } cast;
    cast.world = this;
    cast.mask = mask;
    m_world.RayCast(&cast, ToB2(origin), ToB2(origin + dir * reach));
    if (!cast.best) return hit;
    hit.collider = cast.best;
    hit.point = FromB2(cast.point);
    hit.normal = FromB2(cast.normal);
    hit.fraction = cast.bestFraction;
    // Fractions refer to the shortened ray, not to the distance asked for: 0.25 of a reach of 10
    // is 2.5.
    hit.distance = cast.bestFraction * reach;
  }
  hit.rigidbody = hit.collider->attachedRigidbody();
  hit.transform = hit.collider->transform();
  return hit;
}
