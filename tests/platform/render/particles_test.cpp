/*
 * Checks colour gradients and particle systems, from emission through motion and ageing to drawn
 * pixels. Systems are built from JSON templates, so the tests cover reading the fields as well as
 * simulating them. Some tests step a system directly with Simulate, which gives exact times;
 * others run game frames, so that time scale and playback speed take part. The last test reads a
 * rendered frame back and looks at the pixels around a particle.
 */
#include "platform/render/particles.h"

#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "support/harness.h"

namespace {
// The text in fields is spliced in after the "type" entry, so it must be one or more JSON members
// with no comma at the end. A template that fails to load gives null.
ParticleSystem* SpawnSystem(const std::string& fields) {
  const Template* t = TestTemplate(
      R"({"name": "Sparks", "components": [{"type": "ParticleSystem", )" + fields + "}]}");
  return t ? Instantiate(t)->GetComponent<ParticleSystem>() : nullptr;
}
}  // namespace

TEST(Gradient, LerpsBetweenKeysInAnyOrderAndHoldsBeyondThem) {
  const Gradient g{{{1, {0, 0, 1, 0}}, {0, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 1}}}};
  struct Case {
    float t;
    Color expected;
  };
  // The keys are listed out of order on purpose. At 0.25, halfway from red at 0 to green at 0.5,
  // the result is (0.5, 0.5, 0, 1); at 0.75 alpha is halfway from 1 to 0 as well.
  const Case cases[] = {{-1, {1, 0, 0, 1}},
                        {0, {1, 0, 0, 1}},
                        {0.25f, {0.5f, 0.5f, 0, 1}},
                        {0.5f, {0, 1, 0, 1}},
                        {0.75f, {0, 0.5f, 0.5f, 0.5f}},
                        {1, {0, 0, 1, 0}},
                        {2, {0, 0, 1, 0}}};
  for (const Case& c : cases) {
    const Color got = g.Evaluate(c.t);
    EXPECT_NEAR(got.r, c.expected.r, 1e-5) << c.t;
    EXPECT_NEAR(got.g, c.expected.g, 1e-5) << c.t;
    EXPECT_NEAR(got.b, c.expected.b, 1e-5) << c.t;
    EXPECT_NEAR(got.a, c.expected.a, 1e-5) << c.t;
  }
  EXPECT_EQ(Gradient{}.Evaluate(0.3f), Color::white());
}

TEST(ParticleSystem, EmitsAtItsRateLivesItsLifetimeAndFallsUnderGravity) {
  GameHarness game;
  ParticleSystem* ps = SpawnSystem(
      R"("emissionRate": 0, "burst": 5, "lifetime": 1, "startSpeed": 2, "direction": 0,
         "spread": 0, "gravity": 10, "loop": false, "duration": 0.5, "seed": 7)");
  ASSERT_NE(ps, nullptr);
  EXPECT_TRUE(ps->isPlaying()) << "plays when it wakes";
  ASSERT_EQ(ps->particleCount(), 5) << "the burst comes out at once";

  ps->Simulate(0.5f);
  for (const Particle& p : ps->particles()) {
    // Semi-implicit Euler in one step: v = (2, -5), x = v * 0.5.
    EXPECT_FLOAT_EQ(p.position.x, 1.0f);
    // Moving the position before updating the velocity would leave y at 0 here.
    EXPECT_FLOAT_EQ(p.position.y, -2.5f);
  }
  EXPECT_FALSE(ps->isPlaying()) << "a cycle that does not loop ends after its duration";
  // This brings the age to exactly 1, so a particle must go when its age equals its lifetime, not
  // only once it is past it.
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), 0) << "gone at the end of their lifetime";
  EXPECT_FALSE(ps->isAlive());

  // A steady rate: 10 per second over 2.05 s in 1/60 s frames, fractions carried over.
  ps->burst = 0;
  // 123 frames make 20.5 particles, so rounding cannot tip the count of 20. One frame is worth
  // only 0.17 of a particle, and dropping that fraction would emit none. The long lifetime keeps
  // any from expiring meanwhile.
  ps->emissionRate = 10;
  ps->lifetime = 100;
  ps->loop = true;
  ps->Play();
  for (int i = 0; i < 123; ++i)
    ps->Simulate(1.0f / 60);
  EXPECT_EQ(ps->particleCount(), 20);
  ps->maxParticles = 20;
  ps->Simulate(1);
  EXPECT_EQ(ps->particleCount(), 20) << "no more than maxParticles live at once";
  ps->Stop(true);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, RunsOnGameTimeTimesPlaybackSpeedAndAgesItsColour) {
  GameHarness game;
  ParticleSystem* ps = SpawnSystem(
      R"("emissionRate": 0, "burst": 1, "lifetime": 2, "startSpeed": 0, "loop": false,
         "startColor": "#ff0000",
         "colorOverLifetime": {"keys": [{"time": 0, "color": "#ffffffff"},
                                        {"time": 1, "color": "#ffffff00"}]})");
  ASSERT_NE(ps, nullptr);
  game.Frame();
  const float age0 = ps->particles().at(0).age;

  Time::SetTimeScale(0);
  game.Seconds(1);
  EXPECT_FLOAT_EQ(ps->particles().at(0).age, age0) << "frozen while the game is paused";
  Time::SetTimeScale(1);

  ps->playbackSpeed = 2;
  game.Seconds(0.5);
  const Particle& p = ps->particles().at(0);
  // Half a second at double speed adds 1 to the age, still short of the lifetime of 2.
  EXPECT_NEAR(p.age, age0 + 1.0f, 1e-3) << "twice as fast";
  const Color c = ps->ColorOf(p);
  EXPECT_FLOAT_EQ(c.r, 1);
  EXPECT_FLOAT_EQ(c.g, 0);
  EXPECT_NEAR(c.a, 1 - p.age / 2, 1e-5) << "fades along its gradient";
}

TEST(ParticleSystem, SameSeedSameSpray) {
  GameHarness game;
  const std::string fields =
      R"("burst": 8, "spread": 120, "startSpeedMin": 1, "startSpeed": 3,
                                 "seed": 42)";
  ParticleSystem* a = SpawnSystem(fields);
  ParticleSystem* b = SpawnSystem(fields);
  ASSERT_EQ(a->particleCount(), 8);
  ASSERT_EQ(b->particleCount(), 8);
  bool varied = false;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(a->particles()[i].velocity, b->particles()[i].velocity);
    const float speed = a->particles()[i].velocity.magnitude();
    EXPECT_GE(speed, 1 - 1e-5);
    EXPECT_LE(speed, 3 + 1e-5);
    // Without this check, a generator that gave every particle the same velocity would pass.
    varied = varied || !(a->particles()[i].velocity == a->particles()[0].velocity);
  }
  EXPECT_TRUE(varied);
}

TEST(ParticleSystem, DrawsItsParticlesInTheWorld) {
  GameHarness game;
  const Template* cam = TestTemplate(
      R"({"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
          "components": [{"type": "Camera", "backgroundColor": "#ffffff"}]})");
  Instantiate(cam);
  struct Case {
    const char* shape;
    Vector3 at;
  };
  for (const Case& c : {Case{"Quad", {2, 1, 0}}, Case{"Circle", {-3, -2, 0}}}) {
    ParticleSystem* ps = SpawnSystem(std::string(R"("emissionRate": 0, "burst": 1,
        "startSpeed": 0, "startSize": 1, "startColor": "#0000ff", "shape": ")") +
                                     c.shape + "\"");
    ps->transform()->SetPosition(c.at);
    // The burst came out on waking, before the move, so it is cleared and a new particle is
    // emitted at c.at.
    ps->Clear();
    ps->Emit(1);
    const FrameImage frame = game.Snapshot();
    // One world unit is 60 reference pixels; the view is centred on the origin.
    const int x = static_cast<int>(640 + c.at.x * 60), y = static_cast<int>(360 - c.at.y * 60);
    const Rgba centre = frame.At(x, y);
    EXPECT_LT(centre.r, 10) << c.shape;
    EXPECT_GT(centre.b, 245) << c.shape;
    // The particle reaches 30 pixels from its centre, so 40 pixels away the white background must
    // show.
    EXPECT_EQ(frame.At(x + 40, y).r, 255) << c.shape << ": half a unit across, no more";
    Destroy(ps->gameObject());
    game.Frame();
  }
}
