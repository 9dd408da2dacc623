/*
 * Builds small 2D scenes in a game harness, advances them in frames of one fixed physics step, and
 * checks queries, notifications, transform sync, forces, joints and template loading. Probe
 * components append what they hear to one shared log, and the tests drain it with Take, so an
 * expected list covers only what arrived since the previous drain. Those lists and the query
 * results are compared in order, so the order in which a test creates its objects is part of what
 * it checks. Transforms changed by a test generally reach the physics world at the next step or at
 * an explicit sync. Most distances are picked just inside or just outside a limit, so moving an
 * object can turn a case into a different one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/log.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/effector2d.h"
#include "platform/physics/joint2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody2d.h"
#include "support/harness.h"

namespace {
// One log for all probes, so the order of delivery between different objects can be checked too.
// It outlives a single test, which is why the fixture clears it in SetUp.
std::vector<std::string> g_log;

// Writes every physics notification it gets to g_log as "label:Kind:other object", and keeps
// the last collision it saw.
class PhysProbe : public Component {
 public:
  std::string label = "probe";
  // Overwritten by enter and exit alike: after an exit it describes the exit, which is how a test
  // can see that an exit carries no contacts.
  Collision2D last;
  // Counted and kept out of g_log, because a stay arrives on every touching step and would bury
  // the enter and exit order.
  int stays = 0;

  static void Bind(Binder<PhysProbe>& b) { b.Field("label", &PhysProbe::label); }

  void OnCollisionEnter2D(const Collision2D& c) override { Record("Enter", c); }
  void OnCollisionExit2D(const Collision2D& c) override { Record("Exit", c); }
  void OnTriggerEnter2D(Collider2D* other) override { Note("TriggerEnter", other); }
  void OnTriggerStay2D(Collider2D*) override { ++stays; }
  void OnTriggerExit2D(Collider2D* other) override { Note("TriggerExit", other); }

 private:
  // The name comes from the collision's gameObject. When the other collider sits on a child of a
  // body, that is the body's object, so the log reads "ground:Enter:Ragdoll" although the collider
  // belongs to "Part".
  void Record(const char* kind, const Collision2D& c) {
    last = c;
    g_log.push_back(label + ":" + kind + ":" + c.gameObject->name);
  }
  // Unlike Record, this names the object that holds the collider itself. The name is read during
  // the callback, while the other object still exists.
  void Note(const char* kind, Collider2D* other) {
    g_log.push_back(label + ":" + kind + ":" + other->gameObject()->name);
  }
};
REGISTER_COMPONENT(PhysProbe);

// A component with a layer mask field, as game code binds one.
class MaskHolder : public Component {
 public:
  LayerMask mask;
  static void Bind(Binder<MaskHolder>& b) { b.Field("mask", &MaskHolder::mask); }
};
REGISTER_COMPONENT(MaskHolder);

// Hands over the log and leaves it empty in one step, so an entry is checked by a single
// expectation. Entries left untaken would show up in the next comparison.
std::vector<std::string> Take() {
  return std::exchange(g_log, {});
}

// Keeps the order of the query result, so comparing the names also checks the order in which
// colliders are reported.
std::vector<std::string> Names(const std::vector<Collider2D*>& colliders) {
  std::vector<std::string> out;
  for (Collider2D* c : colliders)
    out.push_back(c->gameObject()->name);
  return out;
}

class PhysicsTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so each test gets a harness of its own.
  GameHarness game;

  void SetUp() override { g_log.clear(); }

  /// Frames of exactly one physics step each.
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i)
      game.Frame(Time::kFixedDeltaTime);
  }

  // The position is in world space even with a parent. The parent is set first and the position
  // after it; the other way round, SetParent with false would reinterpret the position as local to
  // the parent. A paddle placed at x = -1 under a hand at x = -2 thus gets a local x of 1.
  static GameObject* Object(const char* name, Vector2 position, Transform* parent = nullptr) {
    GameObject* o = GameObject::Create(name);
    if (parent) o->transform()->SetParent(parent, false);
    o->transform()->SetPosition(position);
    return o;
  }
  static BoxCollider2D* Box(GameObject* o, Vector2 size) {
    auto* c = o->AddComponent<BoxCollider2D>();
    c->SetSize(size);
    return c;
  }
  static CircleCollider2D* Circle(GameObject* o, float radius) {
    auto* c = o->AddComponent<CircleCollider2D>();
    c->SetRadius(radius);
    return c;
  }
  static PhysProbe* Probe(GameObject* o, const char* label) {
    auto* p = o->AddComponent<PhysProbe>();
    p->label = label;
    return p;
  }
  /// A static floor whose top is at y = 0.
  static GameObject* Ground() {
    // The box is centred on its object and 1 high, so its top is at -0.5 + 0.5 = 0. It reaches
    // from x = -20 to 20.
    GameObject* g = Object("Ground", {0, -0.5f});
    Box(g, {40, 1});
    return g;
  }
  /// A dynamic ball of radius 0.25.
  static Rigidbody2D* Ball(const char* name, Vector2 position) {
    GameObject* o = Object(name, position);
    auto* rb = o->AddComponent<Rigidbody2D>();
    Circle(o, 0.25f);
    return rb;
  }
};

// Compares each axis on its own, so the tolerance bounds x and y separately and not the distance
// between the points. A mismatch is reported and the test goes on.
void ExpectNear(Vector2 actual, Vector2 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}
}  // namespace

// --- Queries -------------------------------------------------------------------------------

TEST_F(PhysicsTest, OverlapCircleFindsEveryShapeKindAndTriggersButNoColliderOutOfTheWorld) {
  // Each collider reaches into the unit circle around the origin unless its name says it stays
  // out; they are made in an order different from their positions.
  Box(Object("Box", {1.2f, 0}), {0.5f, 0.5f});
  Circle(Object("Far", {5, 5}), 0.5f);
  // Points are local to the object: the side at local x = 0.5 lands at -1.3 + 0.5 = -0.8, inside
  // the unit circle, while the corner at x = -1.3 lies outside it. A test of the object's position
  // alone would miss this shape.
  auto* poly = Object("Polygon", {-1.3f, 0})->AddComponent<PolygonCollider2D>();
  ASSERT_TRUE(poly->SetPoints({{0, 0}, {0.5f, -0.5f}, {0.5f, 0.5f}}));
  // The line runs along y = -0.9 from x = -2 to 2. Both ends are outside the circle, so it is
  // found only by its distance of 0.9 from the centre.
  auto* edge = Object("Edge", {0, -0.9f})->AddComponent<EdgeCollider2D>();
  ASSERT_TRUE(edge->SetPoints({{-2, 0}, {2, 0}}));
  Circle(Object("Trigger", {0, 1.2f}), 0.5f)->SetIsTrigger(true);
  // This collider and the inactive one sit right at the centre of the query, so their state is the
  // only reason for them to be missing from the results.
  Circle(Object("Disabled", {0, 0}), 0.5f)->SetEnabled(false);
  GameObject* inactive = Object("Inactive", {0, 0});
  Circle(inactive, 0.5f);
  inactive->SetActive(false);
  GameObject* doomed = Object("Doomed", {0.2f, 0});
  Circle(doomed, 0.2f);
  GameObject* ignoreRaycast = Object("IgnoreRaycast", {-0.2f, 0});
  // It overlaps the circle, so the mask alone decides: the default mask leaves this layer out, and
  // the full mask or the layer's own bit brings it in.
  ignoreRaycast->SetLayer(Physics2D::kIgnoreRaycastLayer);
  Circle(ignoreRaycast, 0.2f);
  GameObject* parent = Object("Parent", {0, 0});
  Box(Object("UnderDoomedParent", {0, 0.3f}, parent->transform()), {0.2f, 0.2f});
  // The second call marks the parent only. The box below it is not marked by name, so its absence
  // from the queries shows that the mark covers children as well.
  Destroy(doomed);
  Destroy(parent);

  // Marked objects leave the queries at once although they live until the end of the frame.
  EXPECT_EQ(Names(Physics2D::OverlapCircleAll({0, 0}, 1)),
            (std::vector<std::string>{"Box", "Polygon", "Edge", "Trigger"}));
  // Widening the mask adds the ignore-raycast object but not the marked ones: the layer filter and
  // the destruction filter work separately.
  EXPECT_EQ(Names(Physics2D::OverlapCircleAll({0, 0}, 1, Physics2D::kAllLayers)),
            (std::vector<std::string>{"Box", "Polygon", "Edge", "Trigger", "IgnoreRaycast"}));
  EXPECT_EQ(Names(Physics2D::OverlapCircleAll({0, 0}, 1, 1 << Physics2D::kIgnoreRaycastLayer)),
            (std::vector<std::string>{"IgnoreRaycast"}));
  // With the switch on, the marked objects come back at their place in creation order, while the
  // disabled and inactive ones stay out. The setting is global to Physics2D, so it is turned off
  // again before the last queries.
  Physics2D::SetQueriesHitDestroying(true);
  EXPECT_EQ(Names(Physics2D::OverlapCircleAll({0, 0}, 1)),
            (std::vector<std::string>{"Box", "Polygon", "Edge", "Trigger", "Doomed",
                                      "UnderDoomedParent"}));
  Physics2D::SetQueriesHitDestroying(false);
  EXPECT_EQ(Physics2D::OverlapCircle({0, 0}, 1)->gameObject()->name, "Box");
  EXPECT_TRUE(Physics2D::OverlapCircleAll({3, 3}, 0.5f).empty());
}

// Checks that the filtered single result equals the first match in the full list. "Corner" has its
// centre about 1.27 from the origin, just past 1 + 0.25 = 1.25, while its bounding box starts at
// 0.65 and overlaps the circle's box. A search that stopped at bounding boxes would wrongly return
// it, since it was made first.
TEST_F(PhysicsTest, OverlapCircleFirstAnswersAsTheFirstWantedOfTheWholeList) {
  // "Corner" is made first and its box reaches into the circle's box, but its shape stays out.
  Circle(Object("Corner", {0.9f, 0.9f}), 0.25f);
  Box(Object("Static", {0.8f, 0}), {0.5f, 0.5f});
  Ball("Body", {-0.5f, 0});
  Ball("Hidden", {0, 0.5f})->gameObject()->SetLayer(Physics2D::kIgnoreRaycastLayer);
  Ball("Late", {0, -0.5f});
  Circle(Object("Far", {5, 5}), 0.5f);
  Physics2D::SyncTransforms();

  using Wanted = std::function<bool(const Collider2D&)>;
  const Wanted all = [](const Collider2D&) { return true; };
  const Wanted withBody = [](const Collider2D& c) {
    return c.gameObject()->GetComponent<Rigidbody2D>() != nullptr;
  };
  auto named = [](const char* name) {
    return Wanted([name](const Collider2D& c) { return c.gameObject()->name == name; });
  };
  struct Case {
    Vector2 centre;
    int mask;
    Wanted wanted;
    const char* first;  // "" for none
    // Whether the circle touches anything the mask allows, even if the filter turns all of it
    // down. Asking for "Far" around the origin gives no collider but still sets this to true.
    bool any;
  };
  const Case cases[] = {
      {{0, 0}, Physics2D::kDefaultRaycastLayers, all, "Static", true},
      {{0, 0}, Physics2D::kDefaultRaycastLayers, withBody, "Body", true},
      {{0, 0}, Physics2D::kDefaultRaycastLayers, named("Late"), "Late", true},
      {{0, 0}, Physics2D::kDefaultRaycastLayers, named("Corner"), "", true},
      {{0, 0}, Physics2D::kDefaultRaycastLayers, named("Far"), "", true},
      {{0, 0}, 1 << Physics2D::kIgnoreRaycastLayer, withBody, "Hidden", true},
      {{0, 0}, 1 << Physics2D::kIgnoreRaycastLayer, named("Body"), "", true},
      {{3, 3}, Physics2D::kAllLayers, all, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("wanted first: ") + c.first);
    // Starts as the opposite of the expected value, so a call that leaves the output unwritten
    // fails the check below.
    bool any = !c.any;
    Collider2D* first = Physics2D::OverlapCircleFirst(c.centre, 1, c.mask, c.wanted, &any);
    EXPECT_EQ(first ? first->gameObject()->name : "", c.first);
    EXPECT_EQ(any, c.any);
    // The same as walking the whole list.
    const auto list = Physics2D::OverlapCircleAll(c.centre, 1, c.mask);
    auto it = std::find_if(list.begin(), list.end(), [&](Collider2D* x) { return c.wanted(*x); });
    // Compares pointers, with null standing for no match, so the case fails if only one of the two
    // ways finds something.
    EXPECT_EQ(first, it == list.end() ? nullptr : *it);
    EXPECT_EQ(any, !list.empty());
  }
}

TEST_F(PhysicsTest, RaycastReturnsTheFirstHitWithStartInsideTriggersAndMasks) {
  GameObject* near = Object("Near", {3, 0});
  Box(near, {1, 1});
  Box(Object("Behind", {6, 0}), {1, 1});
  Circle(Object("Sensor", {0, 3}), 0.5f)->SetIsTrigger(true);
  Box(Object("Wall", {0, 6}), {4, 1});
  GameObject* hidden = Object("Hidden", {-3, 0});
  hidden->SetLayer(Physics2D::kIgnoreRaycastLayer);
  Box(hidden, {1, 1});
  Box(Object("Start", {0, -3}), {2, 2});
  Box(Object("BelowStart", {0, -6}), {2, 2});

  struct Case {
    const char* what;
    Vector2 origin, direction;
    float distance;
    int mask;
    const char* hit;  // null: no hit
    float hitDistance;
    Vector2 normal;
  };
  const int all = Physics2D::kAllLayers;
  const int dflt = Physics2D::kDefaultRaycastLayers;
  // Distances run from the origin to the nearest face: "Near" is centred at x = 3 with width 1, so
  // its face is at 2.5, and a ray of length 2.4 falls short. The first direction has length 2 and
  // still gives 2.5, so distance is in world units, not multiples of the direction. A ray that
  // starts inside a box reports distance 0 and a normal against its own direction.
  const Case cases[] = {
      {"nearer of two", {0, 0}, {2, 0}, Physics2D::kInfinity, dflt, "Near", 2.5f, {-1, 0}},
      {"too short", {0, 0}, {1, 0}, 2.4f, dflt, nullptr, 0, {}},
      {"trigger in front of a wall", {0, 0}, {0, 1}, 10, dflt, "Sensor", 2.5f, {0, -1}},
      {"ignore-raycast layer left out", {0, 0}, {-1, 0}, 10, dflt, nullptr, 0, {}},
      {"ignore-raycast layer when asked", {0, 0}, {-1, 0}, 10, all, "Hidden", 2.5f, {1, 0}},
      {"masked out", {0, 0}, {1, 0}, 10, 1 << 8, nullptr, 0, {}},
      {"starting inside", {0, -3}, {0, -1}, 10, dflt, "Start", 0, {0, 1}},
      {"starting on the far side of one", {5, 0}, {-1, 0}, 10, dflt, "Near", 1.5f, {1, 0}},
      {"zero direction", {0, 0}, {0, 0}, 10, dflt, nullptr, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaycastHit2D hit = Physics2D::Raycast(c.origin, c.direction, c.distance, c.mask);
    if (!c.hit) {
      EXPECT_FALSE(hit);
      continue;
    }
    // Asserted, not merely expected, because the next lines dereference the collider of the hit.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject()->name, c.hit);
    EXPECT_NEAR(hit.distance, c.hitDistance, 1e-4);
    ExpectNear(hit.normal, c.normal, 1e-4f);
    // The direction is normalised here too, as some rows use a longer vector. The row with a zero
    // direction expects no hit and has already left the loop body.
    ExpectNear(hit.point, c.origin + c.direction.normalized() * c.hitDistance, 1e-4f);
    EXPECT_EQ(hit.transform, hit.collider->transform());
  }
}

TEST_F(PhysicsTest, BoundsFollowOffsetRotationAndLossyScale) {
  GameObject* scaled = Object("Scaled", {10, 0});
  scaled->transform()->SetLocalScale({3, 2, 1});
  GameObject* child = Object("Child", {10, 0}, scaled->transform());
  BoxCollider2D* box = Box(child, {1, 1});
  box->SetOffset({1, 0});  // local units: 3 m to the right in the world
  GameObject* turned = Object("Turned", {0, 0});
  turned->transform()->SetLocalEulerZ(45);
  BoxCollider2D* diamond = Box(turned, {1, 1});
  GameObject* tall = Object("Tall", {0, 10});
  tall->transform()->SetLocalScale({1, 3, 1});
  CircleCollider2D* circle = Circle(tall, 0.5f);  // radius scales with the larger of |x|, |y|
  auto* edge = Object("Edge", {-5, 0})->AddComponent<EdgeCollider2D>();
  edge->SetPoints({{0, 0}, {2, 1}, {3, -1}});

  struct Case {
    Collider2D* collider;
    Vector2 centre, extents;
  };
  // The first box is scaled by (3, 2): its centre is 10 + 1 * 3 = 13 and its half size (0.5 * 3,
  // 0.5 * 2) = (1.5, 1). A unit box turned by 45 degrees reaches half its diagonal, about 0.707,
  // on each axis. The edge covers x from -5 to -2 and y from -1 to 1, so its centre differs from
  // its object's position.
  const Case cases[] = {
      {box, {13, 0}, {1.5f, 1}},
      {diamond, {0, 0}, {std::sqrt(0.5f), std::sqrt(0.5f)}},
      {circle, {0, 10}, {1.5f, 1.5f}},
      {edge, {-3.5f, 0}, {1.5f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.collider->gameObject()->name);
    Bounds b = c.collider->bounds();
    ExpectNear(b.center, c.centre, 1e-4f);
    ExpectNear(b.extents, c.extents, 1e-4f);
  }
  // The scaled box really is that big in the world.
  EXPECT_EQ(Physics2D::OverlapPoint({14.4f, 0.9f}), box);
  // The right side is at 13 + 1.5 = 14.5, so the two probe points lie 0.1 to either side of it.
  EXPECT_EQ(Physics2D::OverlapPoint({14.6f, 0}), nullptr);
  // Scale set by code reshapes the collider at the next step; a static collider turned by code
  // follows at once when asked to.
  scaled->transform()->SetLocalScale({1, 1, 1});
  Step();
  ExpectNear(box->bounds().extents, {0.5f, 0.5f}, 1e-4f);
  // With the parent's scale back at 1, the local offset of 1 is worth one metre: 10 + 1 = 11.
  ExpectNear(box->bounds().center, {11, 0}, 1e-4f);
  turned->transform()->SetLocalEulerZ(0);
  // The transform has already been turned back, yet the bounds are still those of the turned box.
  // This pins down that a change by code waits for a step or a sync.
  ExpectNear(diamond->bounds().extents, {std::sqrt(0.5f), std::sqrt(0.5f)}, 1e-4f);
  Physics2D::SyncTransforms();
  ExpectNear(diamond->bounds().extents, {0.5f, 0.5f}, 1e-4f);
}

// --- Notifications -------------------------------------------------------------------------

TEST_F(PhysicsTest, CollisionEnterAndExitReachBothSidesAndTheBodyObjectOnce) {
  GameObject* ground = Ground();
  PhysProbe* groundProbe = Probe(ground, "ground");
  // A body whose only collider sits on a child object.
  GameObject* ragdoll = Object("Ragdoll", {0, 2});
  auto* rb = ragdoll->AddComponent<Rigidbody2D>();
  PhysProbe* bodyProbe = Probe(ragdoll, "body");
  GameObject* part = Object("Part", {0, 1}, ragdoll->transform());
  CircleCollider2D* partCollider = Circle(part, 0.25f);
  PhysProbe* partProbe = Probe(part, "part");
  // The child has no body of its own, so the collider attaches to the one found on its parent.
  EXPECT_EQ(partCollider->attachedRigidbody(), rb);

  // Stops at the first step that logs anything, so the list below holds exactly one step's
  // notifications. The ball has 0.75 m to fall, about 0.4 s or 20 steps; the limit of 150 only
  // keeps a missed contact from looping forever.
  for (int i = 0; i < 150 && g_log.empty(); ++i)
    Step();
  // The ground's collider is older, so its side hears first; then the part, then its body.
  EXPECT_EQ(Take(), (std::vector<std::string>{"ground:Enter:Ragdoll", "part:Enter:Ground",
                                              "body:Enter:Ground"}));
  // What the ground ran into is the body's object; its collider is the part's.
  EXPECT_EQ(groundProbe->last.gameObject, ragdoll);
  EXPECT_EQ(groundProbe->last.collider, partCollider);
  EXPECT_EQ(groundProbe->last.rigidbody, rb);
  EXPECT_EQ(groundProbe->last.otherCollider, ground->GetComponent<Collider2D>());
  EXPECT_EQ(groundProbe->last.otherRigidbody, nullptr);
  EXPECT_LT(groundProbe->last.relativeVelocity.y, -1);  // the ball came down on it
  EXPECT_EQ(bodyProbe->last.gameObject, ground);
  // Relative velocity is that of the other side as seen from the receiver, so the sign flips
  // between the two. After a drop of 0.75 m the impact is near 3.8 m/s, well beyond the bound of
  // 1.
  EXPECT_GT(bodyProbe->last.relativeVelocity.y, 1);
  // Must hold before GetContact(0) is read below.
  ASSERT_GE(partProbe->last.contactCount, 1);
  ExpectNear(partProbe->last.GetContact(0).normal, {0, 1}, 1e-3f);  // pushes the ball out
  ExpectNear(groundProbe->last.GetContact(0).normal, {0, -1}, 1e-3f);
  EXPECT_NEAR(partProbe->last.GetContact(0).point.y, 0, 0.05);
  EXPECT_TRUE(partCollider->IsTouching(ground->GetComponent<Collider2D>()));

  Step(50);  // resting contact: no more notifications
  EXPECT_TRUE(Take().empty());

  // A jump by code, with no movement in between: the contact ends in the next step because the
  // shapes are now far apart.
  rb->SetPosition({0, 10});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"ground:Exit:Ragdoll", "part:Exit:Ground",
                                              "body:Exit:Ground"}));
  // An exit is delivered with no contact points, so a handler must not ask it for contact 0.
  EXPECT_EQ(groundProbe->last.contactCount, 0);
  EXPECT_FALSE(partCollider->IsTouching(ground->GetComponent<Collider2D>()));
}

TEST_F(PhysicsTest, TriggerEnterStayExitArriveOncePerStepAndPair) {
  Physics2D::SetGravity({0, 0});
  GameObject* zone = Object("Zone", {0, 0});
  Box(zone, {2, 2})->SetIsTrigger(true);
  PhysProbe* zoneProbe = Probe(zone, "zone");
  // A body with two colliders passes through at 5 m/s: 0.4 s inside.
  GameObject* pair = Object("Pair", {-2, 0});
  auto* rb = pair->AddComponent<Rigidbody2D>();
  // Both circles share the same x, so they enter and leave in the same steps. That keeps the stay
  // count even and puts the two enters next to each other in the log.
  Circle(pair, 0.1f)->SetOffset({0, 0.3f});
  Circle(pair, 0.1f)->SetOffset({0, -0.3f});
  PhysProbe* pairProbe = Probe(pair, "pair");
  rb->SetVelocity({5, 0});

  int insideSteps = 0;
  for (int i = 0; i < 60; ++i) {
    Step();
    // The zone reaches 1 from its centre and a circle adds 0.1, so they touch while |x| < 1.1.
    // That is 2.2 m at 5 m/s, or about 22 steps.
    if (std::fabs(rb->position().x) < 1.1f) ++insideSteps;
  }
  EXPECT_EQ(Take(), (std::vector<std::string>{"zone:TriggerEnter:Pair", "pair:TriggerEnter:Zone",
                                              "zone:TriggerEnter:Pair", "pair:TriggerEnter:Zone",
                                              "zone:TriggerExit:Pair", "pair:TriggerExit:Zone",
                                              "zone:TriggerExit:Pair", "pair:TriggerExit:Zone"}));
  // One stay per step per touching pair, to each side: two pairs here.
  EXPECT_GT(insideSteps, 15);
  EXPECT_EQ(zoneProbe->stays % 2, 0);
  // The allowance of 4 stays is two steps for each of the two pairs, for the steps at the border
  // where this count and the engine may disagree.
  EXPECT_NEAR(zoneProbe->stays, 2 * insideSteps, 4);
  EXPECT_EQ(pairProbe->stays, zoneProbe->stays);
}

TEST_F(PhysicsTest, LeavingTheWorldWhileTouchingDeliversTheExitAtOnce) {
  GameObject* ground = Ground();
  Probe(ground, "ground");
  // The centre is 0.01 lower than the radius, so the ball starts slightly inside the floor and
  // touches it without having to fall.
  Rigidbody2D* ball = Ball("Ball", {0, 0.24f});
  Probe(ball->gameObject(), "ball");
  GameObject* zone = Object("Zone", {5, 5});
  Box(zone, {1, 1})->SetIsTrigger(true);
  Probe(zone, "zone");
  Rigidbody2D* visitor = Ball("Visitor", {5, 5});
  // Without this the visitor would fall out of the zone and log an exit before the test causes
  // one.
  visitor->SetGravityScale(0);
  Step(2);
  EXPECT_EQ(Take(), (std::vector<std::string>{"ground:Enter:Ball", "ball:Enter:Ground",
                                              "zone:TriggerEnter:Visitor"}));

  // Disabling: both sides hear it during the call.
  auto* collider = ball->GetComponent<Collider2D>();
  collider->SetEnabled(false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"ground:Exit:Ball", "ball:Exit:Ground"}));
  // The query reaches down to 0.24 - 0.1 = 0.14, above the floor's top at 0, so only the ball
  // could have been found.
  EXPECT_TRUE(Physics2D::OverlapCircleAll({0, 0.24f}, 0.1f).empty());
  collider->SetEnabled(true);
  // Enabling puts the collider back in the world, but the new enter needs a step to be found,
  // whereas the exit came during the call.
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"ground:Enter:Ball", "ball:Enter:Ground"}));

  // Deactivating: the inactive side hears nothing.
  visitor->gameObject()->SetActive(false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"zone:TriggerExit:Visitor"}));

  // Destroying: the contact lasts until the end of the frame, then the survivor hears the exit.
  struct Killer : Component {
    Ref<GameObject> target;
    void Update() override {
      // The Ref turns empty once its target is gone, so later frames skip the call.
      if (target) Destroy(target.get());
    }
  };
  auto* killer = GameObject::Create("Killer")->AddComponent<Killer>();
  killer->target = ball->gameObject();
  // Tells whether the body is still there without touching it. The plain pointer must not be used
  // after the step that destroys the ball.
  Ref<Rigidbody2D> ballRef = ball;
  Step();
  EXPECT_FALSE(ballRef);
  EXPECT_EQ(Take(), (std::vector<std::string>{"ground:Exit:Ball"}));
  // More frames show that the exit is not delivered a second time.
  Step(5);
  EXPECT_TRUE(Take().empty());
}

TEST_F(PhysicsTest, DeliveryReachesDisabledScriptsButSkipsObjectsDestroyedMeanwhile) {
  // The ground's side hears first (older collider) and marks the ball; the ball's side then
  // hears nothing, and the ground hears the exit when the ball goes at the end of the frame.
  // A disabled script still hears, as game code written for this engine expects.
  struct Smasher : Component {
    // Destroying from inside a callback only marks the object. The ground's probe, added after
    // this component, can therefore still read the ball's name for the same collision.
    void OnCollisionEnter2D(const Collision2D& c) override { Destroy(c.gameObject); }
  };
  GameObject* ground = Ground();
  ground->AddComponent<Smasher>();
  Probe(ground, "ground")->SetEnabled(false);
  Rigidbody2D* ball = Ball("Ball", {0, 1});
  Probe(ball->gameObject(), "ball");
  Ref<Rigidbody2D> ballRef = ball;
  // Stops as soon as the ball is gone. It falls 0.75 m in about 20 steps, so 60 leave ample room.
  for (int i = 0; i < 60 && ballRef; ++i)
    Step();
  EXPECT_FALSE(ballRef);
  EXPECT_EQ(Take(), (std::vector<std::string>{"ground:Enter:Ball", "ground:Exit:Ball"}));
}

TEST_F(PhysicsTest, IgnoringLayersOrPairsStopsContactsAndEndsTouchingOnes) {
  struct Case {
    const char* what;
    std::function<void(Collider2D* box, Collider2D* floor)> ignore;
  };
  const Case cases[] = {
      {"layers", [](Collider2D*, Collider2D*) { Physics2D::IgnoreLayerCollision(13, 14); }},
      {"pair", [](Collider2D* a, Collider2D* b) { Physics2D::IgnoreCollision(a, b); }},
  };
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* floor = Object("Floor", {x, 0});
    floor->SetLayer(14);
    Collider2D* floorCollider = Box(floor, {2, 0.2f});
    Probe(floor, "floor");
    // The crate's underside is at 0.35 - 0.25 = 0.1, exactly the floor's top, so it settles
    // quickly and has time to fall asleep.
    GameObject* crate = Object("Crate", {x, 0.35f});
    crate->SetLayer(13);
    auto* rb = crate->AddComponent<Rigidbody2D>();
    Collider2D* crateCollider = Box(crate, {0.5f, 0.5f});
    Step(60);  // at rest, asleep
    EXPECT_EQ(Take(), (std::vector<std::string>{"floor:Enter:Crate"}));
    EXPECT_FALSE(rb->IsAwake());

    // The body is asleep at this point, so the call also has to wake it: a sleeping crate would
    // stay in the air with nothing under it.
    c.ignore(crateCollider, floorCollider);
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"floor:Exit:Crate"}));
    Step(30);
    // In 31 steps, about 0.62 s, free fall covers some 1.9 m, which takes the crate from 0.35 to
    // well below -1.
    EXPECT_LT(rb->position().y, -1);  // fell through
    EXPECT_TRUE(Take().empty());
    // One condition holds in each case, depending on which way was used. The arguments are swapped
    // compared with the call that set it, so the order of the two must not matter.
    EXPECT_TRUE(Physics2D::GetIgnoreCollision(floorCollider, crateCollider) ||
                Physics2D::GetIgnoreLayerCollision(14, 13));
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(13, 13));
    // Undoes the layer rule before the next case; otherwise the second crate would fall through
    // its floor before the pair rule is tried. In the pair case it changes nothing.
    Physics2D::IgnoreLayerCollision(13, 14, false);
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(13, 14));
    // The first floor stays in the scene, so the next pair is built 10 m away from it.
    x += 10;
  }
}

// --- Transform sync ------------------------------------------------------------------------

TEST_F(PhysicsTest, KinematicBodyUnderAMovingTransformFollowsItAndPushesWhatItMeets) {
  Physics2D::SetGravity({0, 0});
  GameObject* hand = Object("Hand", {-2, 0});
  GameObject* paddle = Object("Paddle", {-1, 0}, hand->transform());
  auto* rb = paddle->AddComponent<Rigidbody2D>();
  rb->SetIsKinematic(true);
  Box(paddle, {0.2f, 2});
  Rigidbody2D* crate = Ball("Crate", {0, 0});

  for (int i = 1; i <= 50; ++i) {
    // 0.04 m in each step of 0.02 s makes 2 m/s. The paddle keeps its offset of 1 from the hand,
    // hence the expected -1 + 0.04 * i.
    hand->transform()->SetPosition({-2 + 0.04f * i, 0});  // 2 m/s
    Step();
    ExpectNear(rb->position(), {-1 + 0.04f * i, 0}, 1e-4f);
    // Game code sees the velocity it set, not the one that drives the body.
    EXPECT_EQ(rb->velocity(), Vector2(0, 0));
  }
  // Driven, not teleported: the crate was hit at the paddle's speed, and moved ahead of it.
  EXPECT_GT(crate->velocity().x, 1.9f);
  // The paddle's half width of 0.1 and the ball's radius of 0.25 put the centres at least 0.35
  // apart; 0.3 leaves a little slack for the solver.
  EXPECT_GT(crate->position().x, rb->position().x + 0.3f);
}

TEST_F(PhysicsTest, AHeldBodyRidesTheHandUnseenAndFliesFromWhereTheHandIsWhenReleased) {
  GameObject* hand = Object("Hand", {0, 2});
  GameObject* registry = Object("Registry", {0, 0});
  GameObject* grenade = Object("Grenade", {0.5f, 2}, hand->transform());
  auto* rb = grenade->AddComponent<Rigidbody2D>();
  CircleCollider2D* collider = Circle(grenade, 0.1f);
  rb->SetIsKinematic(true);
  collider->SetEnabled(false);
  for (int i = 1; i <= 10; ++i) {
    hand->transform()->SetPosition({0.01f * i, 2});
    Step();
    EXPECT_EQ(rb->velocity(), Vector2(0, 0));
    EXPECT_TRUE(Physics2D::OverlapCircleAll(rb->position(), 0.2f).empty());
  }
  // The hand ended at 0.1 and the grenade hangs 0.5 to its right.
  ExpectNear(rb->position(), {0.6f, 2}, 1e-4f);

  // The hand moves once more before the release: the throw starts from where it is now.
  hand->transform()->SetPosition({0.2f, 2});
  // From here the body drives the transform instead of following it, so it has to take up the
  // hand's latest move first. The start is 0.2 + 0.5 = 0.7, not the 0.6 of the last step.
  rb->SetIsKinematic(false);
  collider->SetEnabled(true);
  rb->AddForce({3, 3}, ForceMode2D::Impulse);
  // Keeps the world position. If the local 0.5 were kept instead, the grenade would jump back to x
  // = 0.5 under the registry at the origin.
  grenade->transform()->SetParent(registry->transform());
  Step();
  // The impulse gives 3 m/s, which is 0.06 m in one step: 0.7 + 0.06 = 0.76.
  EXPECT_NEAR(rb->position().x, 0.7f + 3 * 0.02f, 1e-4);
  EXPECT_EQ(Physics2D::OverlapCircle(rb->position(), 0.05f), collider);
  hand->transform()->SetPosition({-5, 2});  // no longer its parent: no effect
  Step(10);
  EXPECT_NEAR(rb->velocity().x, 3, 1e-3);
  EXPECT_GT(rb->position().x, 1.2f);
}

TEST_F(PhysicsTest, DynamicBodyWritesItsPoseBackUnderARotatedScaledParent) {
  GameObject* parent = Object("Parent", {5, 5});
  parent->transform()->SetLocalEulerZ(90);
  parent->transform()->SetLocalScale({2, 2, 1});
  GameObject* ball = GameObject::Create("Ball");
  ball->transform()->SetParent(parent->transform(), false);
  // The parent's scale makes (1, 0) into (2, 0), its turn of 90 degrees makes that (0, 2), and its
  // position (5, 5) gives (5, 7).
  ball->transform()->SetLocalPosition({1, 0});  // world (5, 7)
  auto* rb = ball->AddComponent<Rigidbody2D>();
  Circle(ball, 0.1f);
  ExpectNear(rb->position(), {5, 7}, 1e-5f);
  rb->SetAngularVelocity(90);

  Step(50);
  const Vector2 p = rb->position();
  // After 50 steps, one second, the ball has fallen about 5 m from y = 7.
  EXPECT_LT(p.y, 2.5f);
  ExpectNear(ball->transform()->position(), p, 1e-4f);
  EXPECT_NEAR(ball->transform()->eulerZ(), rb->rotation(), 1e-3);
  EXPECT_NEAR(rb->rotation() - 90, 88, 2);  // its own spin (damped a little) on the parent's 90
  // Local values under the parent: a fall of d metres is d/2 parent units along -x.
  EXPECT_NEAR(ball->transform()->localPosition().x, 1 - (7 - p.y) / 2, 1e-4);
  // The parent's turn maps world down to its local -x axis, so a straight fall leaves local y
  // alone.
  EXPECT_NEAR(ball->transform()->localPosition().y, 0, 1e-4);

  // Moved by code, the body jumps there at the next step and keeps falling from there.
  const float vy = rb->velocity().y;
  ball->transform()->SetPosition({0, 20});
  Step();
  EXPECT_NEAR(rb->position().x, 0, 1e-4);
  // The velocity takes in gravity first and the position then moves with the new velocity, so
  // gravity already counts in this step's move. The old velocity is kept across the jump.
  EXPECT_NEAR(rb->position().y, 20 + (vy - 9.81f * 0.02f) * 0.02f, 1e-3);
  // Moving the parent moves the body too.
  parent->transform()->SetPosition({0, 0});
  Step();
  EXPECT_LT(std::fabs(rb->position().y - ball->transform()->position().y), 1e-4);
  // The parent moved down by 5, so the ball goes from just under 20 to just under 15. A body that
  // ignored the parent would still be above 16.
  EXPECT_LT(rb->position().y, 16);
}

TEST_F(PhysicsTest, CollidersJoinTheNearestBodyAndFallBackWhenItGoes) {
  GameObject* crate = Object("Crate", {0, 3});
  BoxCollider2D* box = Box(crate, {1, 1});
  EXPECT_EQ(box->attachedRigidbody(), nullptr);  // static, for now
  auto* rb = crate->AddComponent<Rigidbody2D>();
  EXPECT_EQ(box->attachedRigidbody(), rb);
  Step(10);
  EXPECT_LT(crate->transform()->position().y, 2.9f);

  // Takes the body and its colliders out of the world without destroying either. The transform
  // then stays where it was until the body is simulated again.
  rb->SetSimulated(false);
  const float y = crate->transform()->position().y;
  EXPECT_FALSE(box->isInWorld());
  EXPECT_TRUE(Physics2D::OverlapCircleAll({0, y}, 0.1f).empty());
  Step(10);
  EXPECT_EQ(crate->transform()->position().y, y);
  rb->SetSimulated(true);

  // Moved under another body, the collider goes with that one.
  GameObject* carrier = Object("Carrier", {5, 5});
  auto* carrierBody = carrier->AddComponent<Rigidbody2D>();
  GameObject* tag = Object("Tag", {5, 6});
  BoxCollider2D* tagBox = Box(tag, {0.2f, 0.2f});
  // Keeps the tag's world position of (5, 6). The collider had been static and is handed to the
  // carrier's body, so the tag starts to fall with it.
  tag->transform()->SetParent(carrier->transform());
  Step();
  EXPECT_EQ(tagBox->attachedRigidbody(), carrierBody);
  EXPECT_LT(tag->transform()->position().y, 6);

  // Destroys only the component: the crate and its box live on, and the box turns static once the
  // frame has ended.
  Destroy(rb);
  Step();
  EXPECT_EQ(box->attachedRigidbody(), nullptr);
  const float rest = crate->transform()->position().y;
  Step(10);
  // Compared exactly, as nothing should write to the transform of a static object.
  EXPECT_EQ(crate->transform()->position().y, rest);  // static again: it stays
  EXPECT_EQ(Physics2D::OverlapPoint({0, rest}), box);
}

// --- Forces, effectors, joints -------------------------------------------------------------

TEST_F(PhysicsTest, ForcesAndImpulsesActOnTheSetMass) {
  Physics2D::SetGravity({0, 0});
  GameObject* o = Object("Heavy", {0, 0});
  auto* rb = o->AddComponent<Rigidbody2D>();
  Box(o, {3, 3});  // the shape's area does not change the mass
  rb->SetMass(2);
  rb->AddForce({4, 0}, ForceMode2D::Impulse);
  // An impulse changes the velocity during the call, without a step: 4 / 2 = 2 m/s. A mass taken
  // from the 3 by 3 box would give a smaller value.
  EXPECT_NEAR(rb->velocity().x, 2, 1e-5);
  rb->AddForce({0, 100});  // over the next step only
  Step();
  // A plain force of 100 on mass 2 gives 50 m/s² for 0.02 s, so 1 m/s. The same value after one
  // more step shows that the force was dropped once used.
  EXPECT_NEAR(rb->velocity().y, 100 / 2.0f * 0.02f, 1e-4);
  Step();
  EXPECT_NEAR(rb->velocity().y, 1, 1e-4);
  rb->AddTorque(3, ForceMode2D::Impulse);
  EXPECT_GT(rb->angularVelocity(), 0);
}

TEST_F(PhysicsTest, PointEffectorPushesEachColliderOfABodyInsideOnce) {
  Physics2D::SetGravity({0, 0});
  GameObject* source = Object("Source", {0, 0});
  Circle(source, 3)->SetIsTrigger(true);
  auto* effector = source->AddComponent<PointEffector2D>();
  effector->forceMagnitude = 10;
  Rigidbody2D* single = Ball("Single", {1, 0});
  GameObject* twin = Object("Twin", {-1, 0});
  auto* twinBody = twin->AddComponent<Rigidbody2D>();
  Circle(twin, 0.1f)->SetOffset({0, 0.2f});
  Circle(twin, 0.1f)->SetOffset({0, -0.2f});
  Step(6);
  EXPECT_GT(single->velocity().x, 0);  // away from the source
  EXPECT_LT(twinBody->velocity().x, 0);
  // Twin has two colliders in the field and Single one, and the force applies per collider, so
  // Twin gains twice the speed. This needs equal masses, which holds because the differing circle
  // sizes do not affect the mass.
  EXPECT_NEAR(-twinBody->velocity().x, 2 * single->velocity().x, 1e-4);
  EXPECT_NEAR(single->velocity().y, 0, 1e-5);

  // Negative magnitudes pull; a body outside is left alone.
  effector->forceMagnitude = -10;
  const float before = single->velocity().x;
  Rigidbody2D* outside = Ball("Outside", {10, 0});
  Step(3);
  EXPECT_LT(single->velocity().x, before);
  EXPECT_EQ(outside->velocity(), Vector2(0, 0));
}

TEST_F(PhysicsTest, PointEffectorLiftsABodyAgainstGravity) {
  GameObject* fan = Object("Fan", {0, 0});
  Box(fan, {2, 4})->SetIsTrigger(true);
  auto* effector = fan->AddComponent<PointEffector2D>();
  effector->forceMagnitude = 30;
  effector->forceSource = EffectorSelection2D::Rigidbody;  // no body: the collider's position
  Rigidbody2D* ball = Ball("Ball", {0, 0.5f});
  // The ball is above the source, so the push points up, and 30 exceeds its weight of about 9.81
  // at mass 1.
  Step(20);
  EXPECT_GT(ball->velocity().y, 0);
  EXPECT_GT(ball->position().y, 0.5f);
}

TEST_F(PhysicsTest, JointsKeepRagdollPartsTogetherWhileItFalls) {
  // The parts meet where the joints need them: the head's anchor is at 5.8 - 0.3 = 5.5, which is
  // also the top of the torso at 5 + 0.5. The hinge thus starts without any error to correct.
  const Template* t = TestTemplate(R"({"name": "Ragdoll", "children": [
      {"name": "Torso", "position": [0, 5], "components": [
          {"type": "Rigidbody2D"}, {"type": "BoxCollider2D", "size": [0.4, 1]}]},
      {"name": "Head", "position": [0, 5.8], "components": [
          {"type": "Rigidbody2D", "mass": 0.5}, {"type": "CircleCollider2D", "radius": 0.25},
          {"type": "HingeJoint2D", "connectedBody": "Torso", "anchor": [0, -0.3]}]},
      {"name": "Arm", "position": [0.5, 5.2], "rotation": 30, "components": [
          {"type": "Rigidbody2D"}, {"type": "BoxCollider2D", "size": [0.6, 0.15]},
          {"type": "FixedJoint2D", "connectedBody": "Torso"}]}]})");
  GameObject* ragdoll = Instantiate(t);
  auto part = [&](const char* name) { return ragdoll->transform()->Find(name)->gameObject(); };
  auto* torso = part("Torso")->GetComponent<Rigidbody2D>();
  auto* head = part("Head")->GetComponent<Rigidbody2D>();
  auto* arm = part("Arm")->GetComponent<Rigidbody2D>();
  auto* hinge = part("Head")->GetComponent<HingeJoint2D>();
  ASSERT_EQ(hinge->connectedBody(), torso);
  // Taken before the first step, as the distance that the fixed joint has to keep.
  const float armOffset = Vector2::Distance(arm->position(), torso->position());

  Step();
  EXPECT_TRUE(hinge->isActive());
  head->AddForce({3, 0}, ForceMode2D::Impulse);  // swing the head about its hinge
  Step(50);
  EXPECT_LT(torso->position().y, 1);  // it fell
  const Vector2 headAnchor = part("Head")->transform()->TransformPoint(hinge->anchor());
  const Vector2 torsoAnchor = part("Torso")->transform()->TransformPoint(hinge->connectedAnchor());
  // Both anchors are local to their own part, so they are turned into world points first. A gap
  // between them means that the hinge has been pulled apart.
  EXPECT_LT(Vector2::Distance(headAnchor, torsoAnchor), 0.01f);
  EXPECT_GT(std::fabs(hinge->jointAngle()), 5);  // it turned about the hinge
  EXPECT_NEAR(Vector2::Distance(arm->position(), torso->position()), armOffset, 0.01);
  // The arm was placed at 30 degrees while the torso had none, and the fixed joint keeps that
  // difference however the pair spins.
  EXPECT_NEAR(arm->rotation() - torso->rotation(), 30, 0.5);

  Destroy(part("Torso"));
  Step();
  // The hinge belongs to the head, so it outlives the torso and can still be asked. Losing the
  // connected body breaks it but does not remove it.
  EXPECT_TRUE(hinge->isBroken());
  EXPECT_FALSE(hinge->isActive());
  Step(5);  // the head falls on alone
}

// --- Templates and layers ------------------------------------------------------------------

TEST_F(PhysicsTest, TemplatesBindPhysicsFieldsAndLayerNames) {
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::NameToLayer("Held"), 13);
  EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
  EXPECT_EQ(LayerMask::LayerToName(14), "Holder");
  // An unknown name adds no bit and does not spoil the rest of the mask.
  EXPECT_EQ(LayerMask::GetMask({"Default", "Held", "Nope"}), 1 | (1 << 13));

  const Template* t = TestTemplate(R"({"name": "Crate", "layer": 13, "components": [
      {"type": "Rigidbody2D", "bodyType": "Kinematic", "mass": 3, "gravityScale": 0.5,
       "drag": 0.1, "collisionDetectionMode": "Continuous"},
      {"type": "PolygonCollider2D", "points": [[0, 0], [1, 0], [1, 1], [0, 1]],
       "isTrigger": true, "offset": [-0.5, -0.5], "friction": 0.2, "bounciness": 0.5},
      {"type": "PointEffector2D", "forceMagnitude": -5, "forceMode": "InverseSquared"},
      {"type": "MaskHolder", "mask": ["Default", "Held", 9]}]})");
  GameObject* o = Instantiate(t, Vector3{2, 3}, 0);
  auto* rb = o->GetComponent<Rigidbody2D>();
  EXPECT_TRUE(rb->isKinematic());
  EXPECT_EQ(rb->mass(), 3);
  EXPECT_EQ(rb->gravityScale(), 0.5f);
  EXPECT_EQ(rb->collisionDetectionMode(), CollisionDetectionMode2D::Continuous);
  auto* poly = o->GetComponent<PolygonCollider2D>();
  EXPECT_TRUE(poly->isTrigger());
  EXPECT_EQ(poly->attachedRigidbody(), rb);
  // The points span 0 to 1 on both axes and the offset shifts them by -0.5, which centres the
  // square on the object at (2, 3).
  ExpectNear(poly->bounds().center, {2, 3}, 1e-4f);
  EXPECT_EQ(o->GetComponent<PointEffector2D>()->forceMode, EffectorForceMode2D::InverseSquared);
  // Names and plain layer numbers can be mixed in one list: bits 0, 13 and 9 give 1 + 8192 + 512 =
  // 8705.
  EXPECT_EQ(o->GetComponent<MaskHolder>()->mask, 1 | (1 << 13) | (1 << 9));
}

TEST_F(PhysicsTest, BadPhysicsValuesAreLoadErrors) {
  struct Case {
    const char* component;
    const char* expected;
  };
  // The polygon rows each fail in another way: too few points, a dent at (1, 0.2), a star, and
  // points on one line. The star turns the same way at every corner, so a check of turning
  // directions alone would accept it; that is why crossing has its own message.
  const Case cases[] = {
      {R"({"type": "CircleCollider2D", "radius": -1})", "/components/0/radius: expected a number"},
      {R"({"type": "CircleCollider2D", "radius": 0})", "greater than 0"},
      {R"({"type": "BoxCollider2D", "size": [1, 0]})", "/size: expected a width and height > 0"},
      {R"({"type": "PolygonCollider2D", "points": [[0, 0], [1, 0]]})",
       "/points: a polygon needs at least 3 points"},
      {R"({"type": "PolygonCollider2D", "points": [[0, 0], [2, 0], [1, 0.2], [1, 2]]})",
       "/points: the polygon is not convex"},
      {R"({"type": "PolygonCollider2D",
           "points": [[0, 1], [0.59, -0.81], [-0.95, 0.31], [0.95, 0.31], [-0.59, -0.81]]})",
       "/points: the polygon is not convex (it crosses itself)"},
      {R"({"type": "PolygonCollider2D", "points": [[0, 0], [1, 1], [2, 2]]})", "no area"},
      {R"({"type": "EdgeCollider2D", "points": [[0, 0]]})", "an edge needs at least 2 points"},
      {R"({"type": "BoxCollider2D", "friction": -1})", "/friction: expected a number >= 0"},
      {R"({"type": "BoxCollider2D", "bounciness": 2})", "/bounciness: expected a number from 0"},
      {R"({"type": "Rigidbody2D", "mass": 0})", "/mass: expected a number greater than 0"},
      {R"({"type": "Rigidbody2D", "bodyType": "Floating"})",
       "/bodyType: unknown value 'Floating' (one of Dynamic, Kinematic, Static)"},
      {R"({"type": "Rigidbody2D", "bodyType": 3})", "/bodyType: value out of range"},
      {R"({"type": "Rigidbody2D", "drag": -0.5})", "/drag: expected a number >= 0"},
      {R"({"type": "PointEffector2D", "distanceScale": 0})", "/distanceScale: expected a number"},
      {R"({"type": "HingeJoint2D", "limits": {"min": 10, "max": -10}})",
       "/limits: expected min <= max"},
      {R"({"type": "FixedJoint2D", "dampingRatio": 1.5})", "/dampingRatio: expected a number"},
      {R"({"type": "HingeJoint2D", "connectedBody": "Nowhere"})",
       "/connectedBody: reference 'Nowhere' leads to no object"},
      {R"({"type": "MaskHolder", "mask": ["Default", "Lava"]})", "/mask/1: unknown layer 'Lava'"},
      {R"({"type": "MaskHolder", "mask": "Lava"})", "/mask: unknown layer 'Lava'"},
      {R"({"type": "MaskHolder", "mask": [40]})", "/mask/0: expected a layer number 0..31"},
  };
  for (const Case& c : cases) {
    // The component becomes the first entry of the list, so error paths start with /components/0.
    const std::string json = std::string(R"({"components": [)") + c.component + "]}";
    const std::string error = TemplateError(json);
    // Looks for a part of the message, so a row can give just the end of the path or the words
    // that matter.
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.component << "\n  gave: " << error;
  }
}
