/*
 * Emits, ages and draws particles, and evaluates the colour gradients that tint them. Awake seeds
 * the generator before Play can emit, since each new particle draws random numbers. Simulate then
 * moves and expires the live particles, and adds new ones last, so these first move on the next
 * step. Draw only reads the particle list and appends triangles to the render context's batch.
 */
#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"

REGISTER_COMPONENT(ParticleSystem);

// --- Gradient --------------------------------------------------------------------------------

void GradientKey::Bind(Binder<GradientKey>& b) {
  b.Field("time", &GradientKey::time);
  b.Field("color", &GradientKey::color);
}

void Gradient::Bind(Binder<Gradient>& b) {
  b.Field("keys", &Gradient::keys);
}

// Finds the nearest key on each side of t in one pass. When keys share a time, `below` takes the
// last and `above` the first, which gives a hard step: with two keys at 0.5, colours blend towards
// the first up to 0.5 and continue from the second.
Color Gradient::Evaluate(float t) const {
  if (keys.empty()) return Color::white();
  // Few keys, evaluated per particle per frame: a linear walk beats sorting a copy.
  const GradientKey* below = nullptr;
  const GradientKey* above = nullptr;
  for (const GradientKey& k : keys) {
    if (k.time <= t && (!below || k.time >= below->time)) below = &k;
    if (k.time >= t && (!above || k.time < above->time)) above = &k;
  }
  if (!below) return above->color;
  if (!above) return below->color;
  const float span = above->time - below->time;
  // Both sides met at the same time, so t sits on a key; returning here avoids dividing by zero.
  if (span <= 0) return below->color;
  return Color::Lerp(below->color, above->color, (t - below->time) / span);
}

Gradient Gradient::FromTo(Color from, Color to) {
  return Gradient{{{0, from}, {1, to}}};
}

bool Gradient::operator==(const Gradient& o) const {
  if (keys.size() != o.keys.size()) return false;
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i].time != o.keys[i].time || !(keys[i].color == o.keys[i].color)) return false;
  return true;
}

// --- ParticleSystem --------------------------------------------------------------------------

void ParticleSystem::Bind(Binder<ParticleSystem>& b) {
  b.Inherit<Drawable>();
  b.Field("emissionRate", &ParticleSystem::emissionRate);
  b.Field("burst", &ParticleSystem::burst);
  b.Field("duration", &ParticleSystem::duration);
  b.Field("loop", &ParticleSystem::loop);
  b.Field("playOnAwake", &ParticleSystem::playOnAwake);
  b.Field("maxParticles", &ParticleSystem::maxParticles);
  b.Field("lifetime", &ParticleSystem::lifetime);
  b.Field("startSpeed", &ParticleSystem::startSpeed);
  b.Field("startSpeedMin", &ParticleSystem::startSpeedMin);
  b.Field("direction", &ParticleSystem::direction);
  b.Field("spread", &ParticleSystem::spread);
  b.Field("startSize", &ParticleSystem::startSize);
  b.Field("endSize", &ParticleSystem::endSize);
  b.Field("startColor", &ParticleSystem::startColor);
  b.Field("shape", &ParticleSystem::shape);
  b.Field("gravity", &ParticleSystem::gravity);
  b.Field("colorOverLifetime", &ParticleSystem::colorOverLifetime);
  b.Field("playbackSpeed", &ParticleSystem::playbackSpeed);
  b.Field("seed", &ParticleSystem::seed);
}

void ParticleSystem::Awake() {
  m_rng = seed != 0 ? seed : static_cast<uint32_t>(GetInstanceID() * 2654435761u + 1u);
  // Xorshift never leaves zero, so a zero state would return 0 forever.
  if (m_rng == 0) m_rng = 1;
  if (playOnAwake) Play();
}

// Particles already alive stay; only the cycle clock and the fractional debt restart.
void ParticleSystem::Play() {
  m_playing = true;
  m_cycleTime = 0;
  m_emitDebt = 0;
  Emit(burst);
}

void ParticleSystem::Stop(bool clear) {
  m_playing = false;
  if (clear) Clear();
}

float ParticleSystem::NextRandom() {
  // xorshift32: tiny, and the same sequence on every machine.
  m_rng ^= m_rng << 13;
  m_rng ^= m_rng >> 17;
  m_rng ^= m_rng << 5;
  // The top 24 bits fit a float exactly, so the largest result is (2^24 - 1) / 2^24 and never
  // rounds up to 1.
  return static_cast<float>(m_rng >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i)
    EmitOne();
}

void ParticleSystem::EmitOne() {
  // A dropped particle draws no random numbers, so the cap also affects the sequence later
  // particles get.
  if (static_cast<int>(m_particles.size()) >= maxParticles) return;
  // Centred on `direction`: 90 with a spread of 30 gives 75 up to 105 degrees. The angle is drawn
  // before the speed; swapping them changes what a given seed produces.
  const float angle = (direction + (NextRandom() - 0.5f) * spread) * Mathf::Deg2Rad;
  const float minSpeed = startSpeedMin < 0 ? startSpeed : startSpeedMin;
  const float speed = minSpeed + (startSpeed - minSpeed) * NextRandom();
  Particle p;
  const Vector3 origin = transform()->position();
  p.position = {origin.x, origin.y};
  p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
  // Age is divided by lifetime later, so it must stay above zero.
  p.lifetime = lifetime > 0 ? lifetime : 0.0001f;
  p.size = startSize;
  p.startColor = startColor;
  m_particles.push_back(p);
}

void ParticleSystem::Update() {
  Simulate(Time::deltaTime());
}

void ParticleSystem::Simulate(float seconds) {
  const float dt = seconds * std::max(playbackSpeed, 0.0f);
  if (dt <= 0) return;

  for (Particle& p : m_particles) {
    p.age += dt;
    // Velocity changes before position, so a step's gravity already counts in that step's move.
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
    p.size = Mathf::Lerp(startSize, endSize, p.age / p.lifetime);
  }
  std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.lifetime; });

  if (!m_playing) return;
  float emitTime = dt;
  // The last step emits only for what is left of the cycle: with duration 1, 0.95 elapsed and dt
  // 0.1, emitTime is 0.05.
  if (!loop && m_cycleTime + dt >= duration) {
    emitTime = std::max(duration - m_cycleTime, 0.0f);
    m_playing = false;
  }
  m_cycleTime += dt;
  if (loop && duration > 0 && m_cycleTime >= duration) {
    // Keeps the overshoot, so 1.05 of a 1 second cycle continues at 0.05. A looping system also
    // repeats its burst here.
    m_cycleTime = std::fmod(m_cycleTime, duration);
    Emit(burst);
  }
  // Carries fractions between steps: rate 10 with dt 0.0625 owes 0.625 and emits none, then 1.25
  // emits one and keeps 0.25. The debt is paid even when maxParticles drops the particles, so no
  // backlog builds up.
  m_emitDebt += emissionRate * emitTime;
  const int due = static_cast<int>(m_emitDebt);
  m_emitDebt -= static_cast<float>(due);
  Emit(due);
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  return p.startColor * colorOverLifetime.Evaluate(Mathf::Clamp01(p.age / p.lifetime));
}

void ParticleSystem::Draw(RenderContext& ctx) {
  constexpr int kCircleSegments = 12;
  for (const Particle& p : m_particles) {
    const Rgba color = ToRgba(ColorOf(p));
    if (color.a == 0) continue;
    const Float2 c = ctx.worldToScreen.Apply({p.position.x, p.position.y});
    const float half = p.size * 0.5f;
    // Offsets are added in world units before the transform, so particles scale and turn with the
    // view.
    auto at = [&](float dx, float dy) {
      return ctx.worldToScreen.Apply({p.position.x + dx, p.position.y + dy});
    };
    auto& v = ctx.Triangles().vertices;
    auto& idx = ctx.Triangles().indices;
    // The vertex list may already hold other shapes, so indices count from its current end.
    const int base = static_cast<int>(v.size());
    if (shape == ParticleShape::Quad) {
      for (Float2 q : {at(-half, -half), at(half, -half), at(half, half), at(-half, half)})
        v.push_back({q, color, {}});
      for (int i : {0, 1, 2, 0, 2, 3})
        idx.push_back(base + i);
    } else {
      v.push_back({c, color, {}});
      for (int i = 0; i < kCircleSegments; ++i) {
        const float a = 2 * Mathf::PI * static_cast<float>(i) / kCircleSegments;
        v.push_back({at(std::cos(a) * half, std::sin(a) * half), color, {}});
      }
      for (int i = 0; i < kCircleSegments; ++i) {
        idx.push_back(base);
        idx.push_back(base + 1 + i);
        // The modulo closes the fan: the last triangle joins rim vertex 12 back to rim vertex 1.
        idx.push_back(base + 1 + (i + 1) % kCircleSegments);
      }
    }
  }
}
