// The cost of the engine's physics layer over bare Box2D: the same scene, 200 dynamic bodies of
// mixed shapes (circles, boxes, hexagons, triangles, two-circle dumbbells) dropped into a bowl,
// stepped 500 times (10 s of game time).
//
//   BM_EngineScene  game objects with Rigidbody2D, colliders and a script counting contact
//                   notifications on every body; engine frames of 0.02 s (one fixed step each:
//                   FixedUpdate, transform sync, the step, write-back, notifications).
//   BM_BareBox2D    the same bodies made directly in a b2World with the same shapes, mass data
//                   and settings, stepped 500 times.
//
// Building and tearing down the scene is not timed. Both report a checksum of the final body
// heights: equal checksums show that both ran the very same simulation.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/rigidbody2d.h"

namespace {
constexpr int kBodies = 200;
constexpr int kSteps = 500;
constexpr float kFriction = 0.4f;      // the colliders' default
constexpr float kAngularDrag = 0.05f;  // the bodies' default

enum class Kind { Circle, Box, Hexagon, Triangle, Dumbbell };

struct Piece {
  Kind kind;
  float x, y, degrees;
};

std::vector<Piece> Layout() {
  std::vector<Piece> out;
  for (int i = 0; i < kBodies; ++i) {
    const int column = i % 10, row = i / 10;
    out.push_back({static_cast<Kind>(i % 5), -4.5f + column * 1.0f + (row % 2) * 0.3f,
                   3.0f + row * 1.0f, static_cast<float>((i * 37) % 90)});
  }
  return out;
}

const std::vector<Vector2> kBowl = {{-9, 14}, {-8, 3}, {-5, 0}, {5, 0}, {8, 3}, {9, 14}};

std::vector<Vector2> Hexagon() {
  std::vector<Vector2> p;
  for (int k = 0; k < 6; ++k)
    p.push_back({0.3f * std::cos(k * Mathf::PI / 3), 0.3f * std::sin(k * Mathf::PI / 3)});
  return p;
}
const std::vector<Vector2> kTriangle = {{-0.35f, -0.25f}, {0.35f, -0.25f}, {0, 0.4f}};

// --- Through the engine --------------------------------------------------------------------

class ContactCounter : public Component {
 public:
  int enters = 0, exits = 0;
  void OnCollisionEnter2D(const Collision2D&) override { ++enters; }
  void OnCollisionExit2D(const Collision2D&) override { ++exits; }
};

REGISTER_COMPONENT(ContactCounter);

Json Points(const std::vector<Vector2>& points) {
  Json out = Json::array();
  for (Vector2 p : points)
    out.push_back({p.x, p.y});
  return out;
}

// One template per kind, so that every collider is made once, with its final shape (as a level
// layout makes them).
const Template* PieceTemplate(Kind kind) {
  static const Template* cache[5] = {};
  const Template*& t = cache[static_cast<int>(kind)];
  if (t) return t;
  Json colliders = Json::array();
  switch (kind) {
    case Kind::Circle:
      colliders.push_back({{"type", "CircleCollider2D"}, {"radius", 0.3}});
      break;
    case Kind::Box:
      colliders.push_back({{"type", "BoxCollider2D"}, {"size", {0.6, 0.4}}});
      break;
    case Kind::Hexagon:
      colliders.push_back({{"type", "PolygonCollider2D"}, {"points", Points(Hexagon())}});
      break;
    case Kind::Triangle:
      colliders.push_back({{"type", "PolygonCollider2D"}, {"points", Points(kTriangle)}});
      break;
    case Kind::Dumbbell:
      colliders.push_back({{"type", "CircleCollider2D"}, {"radius", 0.2}, {"offset", {-0.25, 0}}});
      colliders.push_back({{"type", "CircleCollider2D"}, {"radius", 0.2}, {"offset", {0.25, 0}}});
      break;
  }
  Json node = {{"name", "Piece"}, {"components", Json::array({{{"type", "Rigidbody2D"}}})}};
  for (auto& c : colliders)
    node["components"].push_back(c);
  node["components"].push_back({{"type", "ContactCounter"}});
  std::string error;
  t = Assets::TemplateFromJson("bench_physics", node, error);
  if (!t) std::fprintf(stderr, "%s\n", error.c_str());
  return t;
}

void BuildEngineScene(std::vector<Rigidbody2D*>& bodies, std::vector<ContactCounter*>& scripts) {
  std::string error;
  static const Template* bowl = Assets::TemplateFromJson(
      "bench_physics",
      {{"name", "Bowl"},
       {"components", Json::array({{{"type", "EdgeCollider2D"}, {"points", Points(kBowl)}}})}},
      error);
  Instantiate(bowl);
  for (const Piece& p : Layout()) {
    GameObject* o = Instantiate(PieceTemplate(p.kind), Vector3{p.x, p.y}, p.degrees);
    bodies.push_back(o->GetComponent<Rigidbody2D>());
    scripts.push_back(o->GetComponent<ContactCounter>());
  }
}

void BM_EngineScene(benchmark::State& state) {
  double checksum = 0, enters = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh engine (and so a fresh b2World) each time, as the bare run gets.
    auto clock = std::make_unique<ManualClock>();
    ManualClock* manual = clock.get();
    auto engine = std::make_unique<Engine>(std::move(clock));
    std::vector<Rigidbody2D*> bodies;
    std::vector<ContactCounter*> scripts;
    BuildEngineScene(bodies, scripts);
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) {
      manual->Advance(Time::kFixedDeltaTime);
      engine->Frame();
    }
    state.PauseTiming();
    checksum = enters = 0;
    for (Rigidbody2D* b : bodies)
      checksum += b->position().y;
    for (ContactCounter* s : scripts)
      enters += s->enters;
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["checksum"] = checksum;
  state.counters["enters"] = enters;
}
BENCHMARK(BM_EngineScene)->Unit(benchmark::kMillisecond);

// --- Bare Box2D ----------------------------------------------------------------------------

// The engine's mass rule: shapes of density 1 place the centre and spread the inertia, the
// body's mass (1 kg here) is set.
void SetMass(b2Body* body, float mass) {
  double total = 0, cx = 0, cy = 0, inertia = 0;
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    b2MassData md;
    f->GetMassData(&md);
    total += md.mass;
    cx += static_cast<double>(md.mass) * md.center.x;
    cy += static_cast<double>(md.mass) * md.center.y;
    inertia += md.I;
  }
  cx /= total;
  cy /= total;
  const double r2 = cx * cx + cy * cy;
  b2MassData data;
  data.mass = mass;
  data.center.Set(static_cast<float>(cx), static_cast<float>(cy));
  data.I = static_cast<float>((inertia - total * r2) * (mass / total) + mass * r2);
  body->SetMassData(&data);
}

void BuildBareScene(b2World& world, std::vector<b2Body*>& bodies) {
  b2BodyDef groundDef;
  b2Body* ground = world.CreateBody(&groundDef);
  b2FixtureDef fd;
  fd.friction = kFriction;
  for (size_t i = 0; i + 1 < kBowl.size(); ++i) {
    b2EdgeShape edge;
    edge.SetTwoSided({kBowl[i].x, kBowl[i].y}, {kBowl[i + 1].x, kBowl[i + 1].y});
    fd.shape = &edge;
    ground->CreateFixture(&fd);
  }
  fd.density = 1;
  auto polygon = [&](b2Body* body, const std::vector<Vector2>& points) {
    std::vector<b2Vec2> v;
    for (Vector2 p : points)
      v.push_back({p.x, p.y});
    b2PolygonShape s;
    s.Set(v.data(), static_cast<int32>(v.size()));
    fd.shape = &s;
    body->CreateFixture(&fd);
  };
  auto circle = [&](b2Body* body, float radius, b2Vec2 centre) {
    b2CircleShape s;
    s.m_radius = radius;
    s.m_p = centre;
    fd.shape = &s;
    body->CreateFixture(&fd);
  };
  for (const Piece& p : Layout()) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(p.x, p.y);
    def.angle = p.degrees * Mathf::Deg2Rad;
    def.angularDamping = kAngularDrag;
    b2Body* body = world.CreateBody(&def);
    switch (p.kind) {
      case Kind::Circle:
        circle(body, 0.3f, {0, 0});
        break;
      case Kind::Box:
        polygon(body, {{-0.3f, -0.2f}, {0.3f, -0.2f}, {0.3f, 0.2f}, {-0.3f, 0.2f}});
        break;
      case Kind::Hexagon:
        polygon(body, Hexagon());
        break;
      case Kind::Triangle:
        polygon(body, kTriangle);
        break;
      case Kind::Dumbbell:
        circle(body, 0.2f, {-0.25f, 0});
        circle(body, 0.2f, {0.25f, 0});
        break;
    }
    SetMass(body, 1);
    bodies.push_back(body);
  }
}

void BM_BareBox2D(benchmark::State& state) {
  double checksum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, -9.81f));
    std::vector<b2Body*> bodies;
    BuildBareScene(*world, bodies);
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i)
      world->Step(Time::kFixedDeltaTime, 8, 3);
    state.PauseTiming();
    checksum = 0;
    for (b2Body* b : bodies)
      checksum += b->GetPosition().y;
    world.reset();
    state.ResumeTiming();
  }
  state.counters["checksum"] = checksum;
}
BENCHMARK(BM_BareBox2D)->Unit(benchmark::kMillisecond);
}  // namespace
