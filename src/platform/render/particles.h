#pragma once
// A small particle system for the game's effects: coloured quads or circles shot out of a point,
// living a while, falling under their own gravity and changing colour as they age.
//
// Clocks: particles move on game time (Time::deltaTime) times `playbackSpeed`, so they freeze while
// the game is paused and a playback speed of 2 runs an effect twice as fast. Lengths are world
// units, speeds world units per second, gravity world units per second squared (pulling towards
// -y), angles degrees counter-clockwise from +x, times seconds.
//
// Particles live in world space: once emitted they no longer follow the emitter, so a moving
// emitter leaves a trail. They are drawn in the World pass (render_system.h), oldest first.
//
// Randomness comes from the system's own generator seeded by `seed`, not from the game's random
// source: an effect starting or stopping must not change what the game's seeded run picks next.

#include <cstdint>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/render/render_system.h"

/// One colour of a gradient at a point of its 0..1 range.
struct GradientKey {
  float time = 0;  // 0..1
  Color color = Color::white();

  static void Bind(Binder<GradientKey>& b);
};

/// A colour that changes along 0..1: linear between its keys, held before the first and after the
/// last. Keys need not be sorted; an empty gradient is white.
struct Gradient {
  std::vector<GradientKey> keys;

  Color Evaluate(float t) const;
  /// Two keys: `from` at 0, `to` at 1.
  static Gradient FromTo(Color from, Color to);
  bool operator==(const Gradient&) const;

  static void Bind(Binder<Gradient>& b);
};

enum class ParticleShape { Quad, Circle };

template <>
struct EnumNames<ParticleShape> {
  static constexpr const char* const kNames[] = {"Quad", "Circle"};
  static constexpr const char* const* names = kNames;
  static constexpr int count = 2;
};

/// One live particle (world units, seconds).
struct Particle {
  Vector2 position;
  Vector2 velocity;
  float age = 0;
  float lifetime = 1;
  float size = 0.1f;
  Color startColor = Color::white();
};

/// Emits and draws particles. Template fields are the public members below by name, plus "enabled",
/// "sortingLayer" and "sortingOrder".
class ParticleSystem : public Drawable {
 public:
  // Emission.
  /// Particles per second of (scaled) time while playing.
  float emissionRate = 10;
  /// Particles emitted at once each time the system starts playing.
  int burst = 0;
  /// Seconds one cycle of emission lasts; with `loop` it starts over, without it the system stops
  /// emitting (live particles play out).
  float duration = 1;
  bool loop = true;
  bool playOnAwake = true;
  /// At most this many live particles; emission past it is dropped.
  int maxParticles = 200;

  // Each new particle.
  float lifetime = 1;
  /// Speed picked evenly in [startSpeedMin, startSpeed]; a negative min means "same as max".
  float startSpeed = 2;
  float startSpeedMin = -1;
  /// Direction of travel: `direction` degrees, give or take `spread` / 2.
  float direction = 90;
  float spread = 30;
  /// Size (side of a quad, diameter of a circle) at birth and at death, lerped over life.
  float startSize = 0.15f;
  float endSize = 0.15f;
  Color startColor = Color::white();
  ParticleShape shape = ParticleShape::Quad;

  // Over the life of each particle.
  /// Downward acceleration, world units per second squared.
  float gravity = 0;
  /// Multiplies startColor, evaluated at age / lifetime.
  Gradient colorOverLifetime;
  /// How fast the whole system runs (emission and motion): 1 is normal.
  float playbackSpeed = 1;

  /// Seed of the system's own random generator; 0 takes the object's instance id.
  uint32_t seed = 0;

  static void Bind(Binder<ParticleSystem>& b);

  /// Starts (or restarts) a cycle of emission, with its burst.
  void Play();
  /// Stops emitting; with `clear`, also removes the live particles.
  void Stop(bool clear = false);
  void Clear() { m_particles.clear(); }
  /// Emits `count` particles now, whether playing or not.
  void Emit(int count);
  bool isPlaying() const { return m_playing; }
  /// True while it emits or any particle lives.
  bool isAlive() const { return m_playing || !m_particles.empty(); }
  int particleCount() const { return static_cast<int>(m_particles.size()); }
  const std::vector<Particle>& particles() const { return m_particles; }
  /// The colour a particle shows now.
  Color ColorOf(const Particle& p) const;
  /// Advances the system by `seconds` of its own clock (before playbackSpeed); Update calls it with
  /// the frame's deltaTime.
  void Simulate(float seconds);

  void Awake() override;
  void Update() override;
  void Draw(RenderContext& ctx) override;

 private:
  float NextRandom();  // [0, 1)
  void EmitOne();

  std::vector<Particle> m_particles;
  bool m_playing = false;
  float m_cycleTime = 0;
  float m_emitDebt = 0;  // fractional particles owed by the emission rate
  uint32_t m_rng = 0;
};
