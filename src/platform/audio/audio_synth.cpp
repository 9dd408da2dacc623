#include "platform/audio/audio_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

namespace {
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2 * kPi;

// --- Building blocks -----------------------------------------------------------------------

// xorshift32: cheap, and the same numbers on every machine.
class Noise {
 public:
  explicit Noise(uint32_t seed) : m_s(seed ? seed : 0x9e3779b9u) {}
  /// Uniform in [-1, 1).
  float Next() {
    m_s ^= m_s << 13;
    m_s ^= m_s >> 17;
    m_s ^= m_s << 5;
    return static_cast<float>(m_s >> 8) * (2.0f / 16777216.0f) - 1.0f;
  }
  /// Uniform in [0, 1).
  float Unit() { return 0.5f * (Next() + 1.0f); }

 private:
  uint32_t m_s;
};

// The fractional part of x, in [0, 1). A cast instead of std::floor: without SSE4.1 (the
// baseline x86-64 target) floor is a library call, and this runs for every sample.
[[gnu::always_inline]] inline double Frac(double x) {
  double f = x - static_cast<double>(static_cast<int64_t>(x));
  return f < 0 ? f + 1 : f;
}

// std::sin per sample would cost most of the start-up budget; a table is plenty for audio.
class SineTable {
 public:
  static constexpr int kSize = 4096;
  SineTable() {
    for (int i = 0; i <= kSize; ++i)
      m_t[static_cast<size_t>(i)] = static_cast<float>(std::sin(kTau * i / kSize));
  }
  /// sin(2π·phase), phase in cycles (any value). Forced inline: it runs several times per
  /// sample of every note.
  [[gnu::always_inline]] float operator()(double phase) const {
    double x = Frac(phase) * kSize;
    int i = static_cast<int>(x);
    float f = static_cast<float>(x - i);
    float a = m_t[static_cast<size_t>(i)], b = m_t[static_cast<size_t>(i) + 1];
    return a + (b - a) * f;
  }

 private:
  std::array<float, kSize + 1> m_t;
};
const SineTable& Sin() {
  static const SineTable table;
  return table;
}

// Band-limited edges for saw and pulse waves, so high notes do not alias into hiss.
float PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return static_cast<float>(t + t - t * t - 1.0);
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return static_cast<float>(t * t + t + t + 1.0);
  }
  return 0.0f;
}
float Saw(double phase, double dt) {
  double t = Frac(phase);
  return static_cast<float>(2.0 * t - 1.0) - PolyBlep(t, dt);
}
float Pulse(double phase, double dt, double duty) {
  double t = Frac(phase);
  double t2 = Frac(t + (1.0 - duty));
  return (t < duty ? 1.0f : -1.0f) + PolyBlep(t, dt) - PolyBlep(t2, dt);
}
float Triangle(double phase) {
  double t = Frac(phase);
  return static_cast<float>(t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t);
}

double MidiHz(double midi) {
  return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

struct OnePole {
  float y = 0;
  float a = 1;
  void SetCutoff(double hz) { a = static_cast<float>(1.0 - std::exp(-kTau * hz / kRate)); }
  float Low(float x) { return y += a * (x - y); }
  float High(float x) { return x - Low(x); }
};

// A state-variable filter (trapezoidal form): stable under fast cutoff sweeps.
struct Svf {
  double ic1 = 0, ic2 = 0;
  double a1 = 0, a2 = 0, a3 = 0, k = 1;
  void Set(double hz, double q) {
    hz = std::clamp(hz, 20.0, kRate * 0.45);
    double g = std::tan(kPi * hz / kRate);
    k = 1.0 / q;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  struct Out {
    float low, band, high;
  };
  Out Process(float x) {
    double v3 = x - ic2;
    double v1 = a1 * ic1 + a2 * v3;
    double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    return {static_cast<float>(v2), static_cast<float>(v1), static_cast<float>(x - k * v1 - v2)};
  }
};

size_t Frames(double seconds) {
  return static_cast<size_t>(std::lround(seconds * kRate));
}

// Linear attack, exponential decay to a sustain level, linear release after `hold` seconds.
struct Envelope {
  double attack = 0.005, decay = 0.2, sustain = 0.0, release = 0.05;
  float At(double t, double hold) const {
    auto level = [&](double u) {
      if (u < attack) return u / attack;
      return sustain + (1.0 - sustain) * std::exp(-(u - attack) / decay);
    };
    if (t <= hold) return static_cast<float>(level(t));
    double r = 1.0 - (t - hold) / release;
    return r <= 0 ? 0.0f : static_cast<float>(level(hold) * r);
  }
  double Length(double hold) const { return hold + release; }
};

// exp(-t / tau), one sample at a time.
struct Decayer {
  double v = 1, k = 1;
  explicit Decayer(double tau) : k(std::exp(-1.0 / (tau * kRate))) {}
  float Next() {
    double r = v;
    v *= k;
    return static_cast<float>(r);
  }
};

// Float (-1..1, clamped) to 16-bit, rounded to nearest (std::lround is a library call).
int16_t ToPcm(double v) {
  v = std::clamp(v, -1.0, 1.0) * 32767.0;
  return static_cast<int16_t>(v >= 0 ? v + 0.5 : v - 0.5);
}

// Turns a float render into a clip: edges softened against clicks, peak set to `peak`.
AudioClip FinishEffect(std::string name, std::vector<float> s, float peak) {
  const size_t fadeIn = std::min<size_t>(s.size(), 44), fadeOut = std::min<size_t>(s.size(), 441);
  for (size_t i = 0; i < fadeIn; ++i)
    s[i] *= static_cast<float>(i) / fadeIn;
  for (size_t i = 0; i < fadeOut; ++i)
    s[s.size() - 1 - i] *= static_cast<float>(i) / fadeOut;
  float max = 1e-9f;
  for (float v : s)
    max = std::max(max, std::abs(v));
  const float gain = peak / max;
  AudioClip clip;
  clip.name = std::move(name);
  clip.sampleRate = kRate;
  clip.channels = 1;
  clip.samples.resize(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    clip.samples[i] = ToPcm(s[i] * gain);
  return clip;
}

// --- Effects ---------------------------------------------------------------------------------

// Each recipe adds layers into one mono buffer; FinishEffect sets the level.
using Layer = std::function<float(double t, size_t i)>;

// Set while only an effect's length is wanted: its buffer stays silent, no layer runs.
thread_local bool t_lengthOnly = false;

std::vector<float> Render(double seconds, const std::vector<Layer>& layers) {
  std::vector<float> s(Frames(seconds));
  if (t_lengthOnly) return s;
  for (const Layer& layer : layers)
    for (size_t i = 0; i < s.size(); ++i)
      s[i] += layer(static_cast<double>(i) / kRate, i);
  return s;
}

// A sine whose frequency follows f(t); the phase is integrated, so sweeps stay smooth.
Layer SweptSine(std::function<double(double)> freq, std::function<double(double)> amp,
                double harmonic2 = 0) {
  auto phase = std::make_shared<double>(0);
  return [=](double t, size_t) {
    *phase += freq(t) / kRate;
    return static_cast<float>(amp(t)) *
           (Sin()(*phase) + static_cast<float>(harmonic2) * Sin()(2 * *phase));
  };
}

// Noise through a band-pass whose centre follows f(t).
Layer SweptNoise(uint32_t seed, std::function<double(double)> centre, double q,
                 std::function<double(double)> amp) {
  auto noise = std::make_shared<Noise>(seed);
  auto filter = std::make_shared<Svf>();
  return [=](double t, size_t i) {
    if (i % 16 == 0) filter->Set(centre(t), q);
    return static_cast<float>(amp(t)) * filter->Process(noise->Next()).band;
  };
}

// Noise through a low-pass whose cutoff follows f(t).
Layer DarkNoise(uint32_t seed, std::function<double(double)> cutoff,
                std::function<double(double)> amp) {
  auto noise = std::make_shared<Noise>(seed);
  auto filter = std::make_shared<Svf>();
  return [=](double t, size_t i) {
    if (i % 16 == 0) filter->Set(cutoff(t), 0.7);
    return static_cast<float>(amp(t)) * filter->Process(noise->Next()).low;
  };
}

double Decay(double t, double tau) {
  return std::exp(-t / tau);
}
// Rises over `a` seconds, then decays with time constant `tau`.
double Hit(double t, double a, double tau) {
  return t < a ? t / a : std::exp(-(t - a) / tau);
}
// A smooth hump from 0 up to 1 at `peakAt` and back to 0 at `end`.
double Hump(double t, double peakAt, double end) {
  if (t <= 0 || t >= end) return 0;
  if (t < peakAt) return std::sin(0.5 * kPi * t / peakAt);
  return std::cos(0.5 * kPi * (t - peakAt) / (end - peakAt));
}

// A pitched note with an envelope, for the tuneful effects.
struct Tone {
  double start, length, hz;
  float level;
};
Layer Tones(std::vector<Tone> tones, double tau, int timbre) {
  return [=](double t, size_t) {
    float out = 0;
    for (const Tone& n : tones) {
      double u = t - n.start;
      if (u < 0 || u > n.length + 0.3) continue;
      double env = (u < 0.004 ? u / 0.004 : Decay(u - 0.004, tau)) *
                   (u > n.length ? Decay(u - n.length, 0.04) : 1);
      double ph = n.hz * u;
      float v;
      switch (timbre) {
        case 0:  // bell: a sine with a bright partial that fades first
          v = Sin()(ph) + 0.35f * static_cast<float>(Decay(u, 0.08)) * Sin()(ph * 3.01);
          break;
        case 1:  // soft square: its first odd partials only, so it rings without fizz
          v = Sin()(ph) + 0.3f * Sin()(3 * ph) + 0.12f * Sin()(5 * ph);
          break;
        default:  // round: sine plus octave
          v = Sin()(ph) + 0.25f * Sin()(2 * ph);
          break;
      }
      out += n.level * static_cast<float>(env) * v;
    }
    return out;
  };
}

// Sparse crackles that thin out with time.
Layer Crackle(uint32_t seed, double density, double tau) {
  auto noise = std::make_shared<Noise>(seed);
  auto level = std::make_shared<float>(0);
  return [=](double t, size_t) {
    if (noise->Unit() < density * Decay(t, tau)) *level = noise->Next();
    *level *= 0.93f;
    return *level;
  };
}

std::vector<float> Saturate(std::vector<float> s, float drive) {
  for (float& v : s)
    v = std::tanh(drive * v);
  return s;
}

AudioClip Shoot() {
  auto s = Render(0.32, {
                            SweptNoise(
                                11, [](double t) { return 500 + 2600 * t / 0.3; }, 1.4,
                                [](double t) { return Hump(t, 0.05, 0.3); }),
                            SweptSine([](double t) { return 320 + 700 * std::min(1.0, t / 0.07); },
                                      [](double t) { return 0.5 * Hit(t, 0.003, 0.045); }),
                        });
  return FinishEffect("Shoot", std::move(s), 0.8f);
}

AudioClip Explosion(const char* name, double seconds, double boomFrom, double boomTo,
                    double boomTau, double bodyTau, uint32_t seed, float crack) {
  auto s =
      Render(seconds,
             {
                 SweptSine([=](double t) { return boomTo + (boomFrom - boomTo) * Decay(t, 0.09); },
                           [=](double t) { return Hit(t, 0.002, boomTau); }),
                 DarkNoise(
                     seed, [](double t) { return 180 + 3200 * Decay(t, 0.12); },
                     [=](double t) { return 0.9 * Hit(t, 0.002, bodyTau); }),
                 DarkNoise(
                     seed + 1, [](double) { return 140.0; },
                     [=](double t) { return 1.4 * Hit(t, 0.03, bodyTau * 1.6); }),
                 SweptNoise(
                     seed + 2, [](double) { return 3500.0; }, 0.8,
                     [=](double t) { return crack * Hit(t, 0.001, 0.012); }),
                 Crackle(seed + 3, 0.004, seconds * 0.35),
             });
  return FinishEffect(name, Saturate(std::move(s), 1.6f), 0.89f);
}

AudioClip Pause() {
  auto s = Render(0.34, {Tones({{0.0, 0.1, 880, 0.8f}, {0.11, 0.18, 659.25, 0.8f}}, 0.07, 2)});
  return FinishEffect("Pause", std::move(s), 0.6f);
}

AudioClip Win() {
  // C major fanfare: a quick climb, then the chord rings with a sparkle on top.
  std::vector<Tone> tones = {{0.00, 0.1, MidiHz(72), 0.7f},  {0.11, 0.1, MidiHz(76), 0.7f},
                             {0.22, 0.1, MidiHz(79), 0.7f},  {0.36, 1.2, MidiHz(84), 0.8f},
                             {0.36, 1.2, MidiHz(76), 0.45f}, {0.36, 1.2, MidiHz(79), 0.45f},
                             {0.36, 1.2, MidiHz(72), 0.5f}};
  std::vector<Tone> sparkle = {{0.50, 0.1, MidiHz(96), 0.18f},
                               {0.58, 0.1, MidiHz(91), 0.16f},
                               {0.66, 0.1, MidiHz(88), 0.14f},
                               {0.74, 0.1, MidiHz(96), 0.12f}};
  auto s = Render(1.9, {Tones(tones, 0.45, 1), Tones(sparkle, 0.12, 0)});
  return FinishEffect("Win", std::move(s), 0.85f);
}

AudioClip Fail() {
  // Four sinking "wah"s, the last one long and wobbling.
  struct Wah {
    double start, length, midi;
  };
  const Wah wahs[] = {{0.0, 0.28, 67}, {0.34, 0.28, 66}, {0.68, 0.28, 65}, {1.02, 0.7, 64}};
  auto phase = std::make_shared<double>(0);
  auto filter = std::make_shared<Svf>();
  Layer brass = [=](double t, size_t i) {
    for (const Wah& w : wahs) {
      double u = t - w.start;
      if (u < 0 || u > w.length + 0.05) continue;
      double vib = u > 0.25 && w.length > 0.5 ? 0.012 * Sin()(5.5 * u) : 0;
      double hz = MidiHz(w.midi) * (1 + vib);
      *phase += hz / kRate;
      double env = std::min(1.0, u / 0.03) * (u > w.length ? Decay(u - w.length, 0.02) : 1.0);
      if (i % 16 == 0) filter->Set(350 + 1300 * Hump(u, 0.1, w.length + 0.05), 2.5);
      float raw = 0.7f * Saw(*phase, hz / kRate) + 0.3f * Triangle(*phase);
      return static_cast<float>(env) * filter->Process(raw).low;
    }
    return 0.0f;
  };
  auto s = Render(1.8, {brass});
  return FinishEffect("Fail", std::move(s), 0.8f);
}

AudioClip ArrowFly() {
  auto s = Render(0.6, {
                           SweptNoise(
                               31, [](double t) { return 1500 + 2200 * Hump(t, 0.2, 0.6); }, 3.0,
                               [](double t) { return Hump(t, 0.15, 0.6); }),
                           SweptSine([](double t) { return 2100 - 700 * t / 0.6; },
                                     [](double t) { return 0.12 * Hump(t, 0.2, 0.6); }),
                       });
  return FinishEffect("arrowFly", std::move(s), 0.7f);
}

AudioClip EnemyDie() {
  auto s = Render(0.5, {
                           SweptSine(
                               [](double t) {
                                 return (900 - 720 * std::min(1.0, t / 0.36)) *
                                        (1 + 0.04 * Sin()(24 * t));
                               },
                               [](double t) { return Hit(t, 0.005, 0.16); }, 0.3),
                           SweptSine([](double t) { return 60 + 80 * Decay(t, 0.03); },
                                     [](double t) { return 0.8 * Hit(t, 0.002, 0.07); }),
                       });
  return FinishEffect("enemyDie", std::move(s), 0.8f);
}

AudioClip Coins() {
  auto s =
      Render(0.5, {Tones({{0.0, 0.07, MidiHz(83), 0.6f}, {0.07, 0.4, MidiHz(88), 0.6f}}, 0.14, 1)});
  return FinishEffect("Coins", std::move(s), 0.6f);
}

AudioClip UseItem() {
  std::vector<Tone> climb;
  const int notes[] = {72, 76, 79, 84, 88, 91};
  for (int k = 0; k < 6; ++k)
    climb.push_back({0.055 * k, 0.08, MidiHz(notes[k]), 0.5f});
  auto s = Render(0.6, {
                           Tones(climb, 0.07, 2),
                           SweptNoise(
                               41, [](double t) { return 3000 + 6000 * t; }, 2.0,
                               [](double t) { return 0.25 * Hump(t, 0.3, 0.58); }),
                       });
  return FinishEffect("UseItem", std::move(s), 0.7f);
}

AudioClip Star() {
  // A struck chime: FM bell with the bright part fading first, an octave echo after it.
  auto bell = [](double start, double hz, float level) -> Layer {
    return [=](double t, size_t) {
      double u = t - start;
      if (u < 0) return 0.0f;
      double index = 2.2 * Decay(u, 0.12);
      float mod = Sin()(hz * 3.5 * u);
      return level * static_cast<float>(Hit(u, 0.002, 0.28)) * Sin()(hz * u + index * mod / kTau);
    };
  };
  auto s = Render(0.95, {bell(0.0, MidiHz(88), 1.0f), bell(0.06, MidiHz(100), 0.35f)});
  return FinishEffect("Star", std::move(s), 0.75f);
}

AudioClip FlyMissile() {
  auto s = Render(
      1.2,
      {
          SweptNoise(
              51, [](double t) { return 400 + 2600 * t / 1.2; }, 1.2,
              [](double t) { return std::min(1.0, t / 0.08) * std::min(1.0, (1.2 - t) / 0.3); }),
          DarkNoise(
              52, [](double) { return 220.0; },
              [](double t) {
                return 1.2 * std::min(1.0, t / 0.05) * std::min(1.0, (1.2 - t) / 0.4);
              }),
          SweptSine([](double t) { return 300 + 900 * t / 1.2; },
                    [](double t) {
                      return 0.08 * std::min(1.0, t / 0.2) * std::min(1.0, (1.2 - t) / 0.3);
                    }),
      });
  return FinishEffect("FlyMissile", std::move(s), 0.8f);
}

AudioClip Click() {
  auto s = Render(0.06, {
                            SweptSine([](double t) { return 1500 - 400 * std::min(1.0, t / 0.03); },
                                      [](double t) { return Hit(t, 0.001, 0.008); }),
                            SweptNoise(
                                61, [](double) { return 5000.0; }, 1.0,
                                [](double t) { return 0.4 * Hit(t, 0.0005, 0.002); }),
                        });
  return FinishEffect("Click", std::move(s), 0.55f);
}

AudioClip Lurch() {
  auto s =
      Render(0.26, {SweptSine(
                       [](double t) {
                         return 240 * (1 + 0.06 * Decay(t, 0.08) * Sin()(18 * t)) * (1 - 0.15 * t);
                       },
                       [](double t) { return Hit(t, 0.004, 0.07); }, 0.3)});
  return FinishEffect("Lurch", std::move(s), 0.55f);
}

// --- Music -----------------------------------------------------------------------------------

enum class Inst {
  EPiano,
  Marimba,
  Bell,
  Square,
  Arp,
  Triangle,
  Pluck,
  Pad,
  Organ,
  Bass,
  SawBass,
  Brass
};
enum class Drum { Kick, Snare, Rim, Hat, OpenHat, Shaker, Clap, ChipKick, ChipSnare };

// The score of a loop of whole bars: every note and drum hit with the frame it starts on. Music
// is synthesised from it as it plays (SongStream), a block at a time, so a loop is never held
// whole: a note that rings past the loop's end sounds on into the next pass, and the echo runs
// on across the seam, so the loop repeats without one.
struct SongEvent {
  size_t start;  // frame within the loop
  bool drum;
  Inst inst;
  Drum drumKind;
  double hold;  // seconds
  double hz;
  uint32_t seed;
  float vel, left, right, echo;
};

struct Score {
  std::vector<SongEvent> events;  // by start frame
  size_t frames = 0;              // one pass of the loop
  size_t echoFrames = 1;
  float feedback = 0, wet = 0;
  uint32_t seed = 0;
  // The level is set from the loop's own peak and loudness, measured once, on first play.
  mutable std::once_flag gainOnce;
  mutable double gain = 1;
  double Gain() const;
};

// One sounding note, synthesised a sample at a time.
class NoteVoice {
 public:
  NoteVoice(Inst inst, double hold, double hz, uint32_t seed);
  bool Done() const { return m_i >= m_n; }
  float Next();

 private:
  Inst m_inst;
  Envelope m_env;
  size_t m_i = 0, m_n = 0;
  double m_hz, m_dt;
  Noise m_noise;
  OnePole m_lp;
  Svf m_svf;
  double m_ph = 0, m_ph2 = 0;
  std::vector<float> m_string;  // Karplus-Strong delay (plucks only)
  size_t m_attackFrames = 1, m_holdFrames = 0;
  double m_releaseFrames = 1;
  Decayer m_body{1}, m_fast{0.03}, m_mid{0.12}, m_slow{0.35};
};

std::vector<float> DrumVoice(Drum drum, uint32_t seed);

// Plays a Score from its first frame, looping for ever (or once).
class SongStream final : public AudioStream {
 public:
  SongStream(std::shared_ptr<const Score> score, bool loop, bool measuring = false)
      : m_score(std::move(score)),
        m_loop(loop),
        m_lineL(m_score->echoFrames, 0),
        m_lineR(m_score->echoFrames, 0) {
    m_toneL.SetCutoff(3000);
    m_toneR.SetCutoff(3000);
    if (!measuring) m_gain = m_score->Gain();
  }
  void Read(int16_t* out, size_t frames) override {
    for (size_t i = 0; i < frames; ++i) {
      float l, r;
      Next(l, r);
      out[2 * i] = ToPcm(l * m_gain);
      out[2 * i + 1] = ToPcm(r * m_gain);
    }
  }
  /// The next frame before the level is set.
  void Next(float& outL, float& outR) {
    const Score& s = *m_score;
    if (m_ended) {
      outL = outR = 0;
      return;
    }
    while (m_next < s.events.size() && s.events[m_next].start == m_pos)
      Begin(s.events[m_next++]);
    float l = 0, r = 0, el = 0, er = 0;
    for (size_t k = 0; k < m_voices.size();) {
      Voice& v = m_voices[k];
      float x;
      bool done;
      if (v.drum) {
        x = (*v.drum)[v.at++];
        done = v.at >= v.drum->size();
      } else {
        x = v.note->Next();
        done = v.note->Done();
      }
      x *= v.vel;
      l += x * v.left;
      r += x * v.right;
      if (v.echo > 0) {
        el += x * v.echo * v.left;
        er += x * v.echo * v.right;
      }
      if (done) {
        m_voices[k] = std::move(m_voices.back());
        m_voices.pop_back();
      } else {
        ++k;
      }
    }
    // A ping-pong echo with darker repeats: cross-feeding the sides makes them bounce.
    const float echoL = m_lineL[m_echoAt], echoR = m_lineR[m_echoAt];
    m_lineL[m_echoAt] = el + s.feedback * m_toneL.Low(echoR);
    m_lineR[m_echoAt] = er + s.feedback * m_toneR.Low(echoL);
    if (++m_echoAt == m_lineL.size()) m_echoAt = 0;
    outL = l + s.wet * echoL;
    outR = r + s.wet * echoR;
    if (++m_pos == s.frames) {
      m_pos = 0;
      m_next = 0;
      if (!m_loop) m_ended = true;
    }
  }

 private:
  struct Voice {
    std::unique_ptr<NoteVoice> note;
    const std::vector<float>* drum = nullptr;
    size_t at = 0;
    float vel, left, right, echo;
  };
  void Begin(const SongEvent& e) {
    Voice v{nullptr, nullptr, 0, e.vel, e.left, e.right, e.echo};
    if (e.drum) {
      auto it = m_drums.find(e.drumKind);
      if (it == m_drums.end())
        it = m_drums.emplace(e.drumKind, DrumVoice(e.drumKind, m_score->seed)).first;
      v.drum = &it->second;
    } else {
      v.note = std::make_unique<NoteVoice>(e.inst, e.hold, e.hz, e.seed);
      if (v.note->Done()) return;
    }
    m_voices.push_back(std::move(v));
  }

  std::shared_ptr<const Score> m_score;
  bool m_loop;
  bool m_ended = false;
  double m_gain = 1;
  size_t m_pos = 0, m_next = 0;
  std::vector<Voice> m_voices;
  std::map<Drum, std::vector<float>> m_drums;
  std::vector<float> m_lineL, m_lineR;
  size_t m_echoAt = 0;
  OnePole m_toneL, m_toneR;
};

double Score::Gain() const {
  std::call_once(gainOnce, [this] {
    // Measured over the second pass, where the tails and echoes of the first ring in as they
    // do at every later repeat. Music sits under the effects: peaks near -3 dBFS, and dense
    // mixes no louder than -16 dBFS RMS.
    SongStream measure(std::shared_ptr<const Score>(std::shared_ptr<const Score>(), this), true,
                       true);
    float l, r;
    for (size_t i = 0; i < frames; ++i)
      measure.Next(l, r);
    double peak = 1e-9, sum = 0;
    for (size_t i = 0; i < frames; ++i) {
      measure.Next(l, r);
      peak = std::max({peak, std::abs(double(l)), std::abs(double(r))});
      sum += double(l) * l + double(r) * r;
    }
    const double rms = std::sqrt(sum / (2.0 * frames));
    gain = std::min(0.708 / peak, 0.158 / std::max(rms, 1e-9));
  });
  return gain;
}

// Records a loop's notes and hits into a Score.
class Song {
 public:
  Song(double bpm, int bars, uint32_t seed)
      : m_beat(60.0 / bpm), m_score(std::make_shared<Score>()) {
    m_score->frames = Frames(bars * 4 * 60.0 / bpm);
    m_score->seed = seed;
  }
  double beat() const { return m_beat; }

  /// One note at `beat` (from the loop's start) held for `beats`; `echo` is the share sent to
  /// the delay.
  void Note(Inst inst, double beat, double beats, double midi, float vel, float pan = 0,
            float echo = 0) {
    Add({Start(beat), false, inst, Drum::Kick, beats * m_beat, MidiHz(midi), ++m_noteSeed, vel, 0,
         0, echo},
        pan);
  }
  void Hit(Drum drum, double beat, float vel, float pan = 0) {
    Add({Start(beat), true, Inst::EPiano, drum, 0, 0, 0, vel, 0, 0, 0}, pan);
  }
  void Chord(Inst inst, double beat, double beats, const std::vector<int>& notes, float vel,
             float echo = 0) {
    for (size_t k = 0; k < notes.size(); ++k) {
      float pan = notes.size() > 1 ? -0.35f + 0.7f * k / (notes.size() - 1) : 0;
      Note(inst, beat, beats, notes[k], vel, pan, echo);
    }
  }

  /// Sets the echo (`beats` apart, `feedback` per repeat) and returns the clip, which plays the
  /// score as a stream.
  AudioClip Finish(std::string name, double echoBeats, float feedback, float wet) {
    m_score->echoFrames = std::max<size_t>(1, Frames(echoBeats * m_beat));
    m_score->feedback = feedback;
    m_score->wet = wet;
    std::stable_sort(m_score->events.begin(), m_score->events.end(),
                     [](const SongEvent& a, const SongEvent& b) { return a.start < b.start; });
    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = kRate;
    clip.channels = 2;
    clip.loop = true;
    clip.streamFrames = m_score->frames;
    std::shared_ptr<const Score> score = m_score;
    clip.openStream = [score](bool loop) -> std::unique_ptr<AudioStream> {
      return std::make_unique<SongStream>(score, loop);
    };
    return clip;
  }

 private:
  size_t Start(double beat) const { return Frames(beat * m_beat) % m_score->frames; }
  void Add(SongEvent e, float pan) {
    e.left = static_cast<float>(std::cos((pan + 1) * kPi / 4));
    e.right = static_cast<float>(std::sin((pan + 1) * kPi / 4));
    m_score->events.push_back(e);
  }

  double m_beat;
  uint32_t m_noteSeed = 0;
  std::shared_ptr<Score> m_score;
};

NoteVoice::NoteVoice(Inst inst, double hold, double hz, uint32_t seed)
    : m_inst(inst), m_hz(hz), m_dt(hz / kRate), m_noise(seed * 2654435761u) {
  Envelope& env = m_env;
  switch (inst) {
    case Inst::EPiano:
      env = {0.004, 0.9, 0.0, 0.25};
      break;
    case Inst::Marimba:
      env = {0.002, 0.22, 0.0, 0.08};
      break;
    case Inst::Bell:
      env = {0.002, 0.6, 0.0, 0.3};
      break;
    case Inst::Square:
      env = {0.004, 0.25, 0.6, 0.06};
      break;
    case Inst::Arp:
      env = {0.002, 0.08, 0.2, 0.03};
      break;
    case Inst::Triangle:
      env = {0.003, 0.3, 0.7, 0.04};
      break;
    case Inst::Pluck:
      env = {0.0, 10.0, 1.0, 0.12};
      break;  // the string decays by itself
    case Inst::Pad:
      env = {0.35, 1.5, 0.7, 0.6};
      break;
    case Inst::Organ:
      env = {0.006, 0.4, 0.8, 0.05};
      break;
    case Inst::Bass:
      env = {0.005, 0.5, 0.5, 0.08};
      break;
    case Inst::SawBass:
      env = {0.003, 0.18, 0.4, 0.05};
      break;
    case Inst::Brass:
      env = {0.03, 0.3, 0.7, 0.08};
      break;
  }
  m_n = Frames(env.Length(hold));
  // Karplus-Strong string: a burst of noise circulating in a delay tuned to the note.
  if (inst == Inst::Pluck) {
    m_string.resize(std::max<size_t>(2, static_cast<size_t>(std::lround(kRate / hz))));
    OnePole soft;
    soft.SetCutoff(2500);
    for (float& v : m_string)
      v = soft.Low(m_noise.Next());
  }
  if (inst == Inst::Triangle || inst == Inst::Square || inst == Inst::Arp) m_lp.SetCutoff(5000);
  if (inst == Inst::Pad) m_lp.SetCutoff(1100);
  // Envelopes and fades run as per-sample products: std::exp per sample would cost most of
  // the synthesis budget.
  m_attackFrames = std::max<size_t>(1, Frames(env.attack));
  m_holdFrames = Frames(hold);
  m_releaseFrames = std::max(1.0, env.release * kRate);
  m_body = Decayer(env.decay);
  if (inst == Inst::Marimba) m_fast = Decayer(0.04);
  if (inst == Inst::Bell) m_slow = Decayer(0.2);
}

float NoteVoice::Next() {
  const size_t i = m_i++;
  const double t = static_cast<double>(i) / kRate;
  const Envelope& env = m_env;
  double level = i < m_attackFrames ? static_cast<double>(i) / m_attackFrames
                                    : env.sustain + (1.0 - env.sustain) * m_body.Next();
  if (i >= m_holdFrames) level *= std::max(0.0, 1.0 - (i - m_holdFrames) / m_releaseFrames);
  const float e = static_cast<float>(level);
  const float fastDecay = m_fast.Next(), midDecay = m_mid.Next(), slowDecay = m_slow.Next();
  const SineTable& sin = Sin();
  const double ph = m_ph, dt = m_dt, hz = m_hz;
  float v = 0;
  double pitch = 1;  // vibrato: a factor on this sample's phase step
  switch (m_inst) {
    case Inst::EPiano: {
      // Two-operator FM: a warm tine that mellows as it rings.
      float index = 1.6f * slowDecay + 0.25f;
      v = sin(ph + index * sin(ph) / kTau) + 0.08f * fastDecay * sin(ph * 14);
      break;
    }
    case Inst::Marimba:
      v = sin(ph) + 0.3f * fastDecay * sin(ph * 3.93);
      break;
    case Inst::Bell:
      v = sin(ph + 1.2 * slowDecay * sin(ph * 3.5) / kTau);
      break;
    case Inst::Square: {
      pitch = t > 0.15 ? 1 + 0.006 * sin(6.0 * t) : 1;
      v = m_lp.Low(Pulse(ph, dt, 0.5));
      break;
    }
    case Inst::Arp:
      v = m_lp.Low(Pulse(ph, dt, 0.125));
      break;
    case Inst::Triangle:
      v = m_lp.Low(Triangle(ph));
      break;
    case Inst::Pluck: {
      size_t k = i % m_string.size();
      v = m_string[k];
      m_string[k] = 0.497f * (m_string[k] + m_string[(k + 1) % m_string.size()]);
      break;
    }
    case Inst::Pad:
      v = m_lp.Low(0.5f * (Saw(ph * 1.004, dt) + Saw(ph * 0.996, dt)));
      break;
    case Inst::Organ: {
      float perc = midDecay;
      float trem = 1 + 0.08f * sin(5.8 * t);
      v = trem * (sin(ph) + 0.6f * sin(2 * ph) + 0.3f * sin(4 * ph) + 0.35f * perc * sin(3 * ph));
      break;
    }
    case Inst::Bass:
      // Round, with enough upper partials to be heard on a phone's speaker.
      v = sin(ph) + 0.35f * sin(2 * ph) + 0.12f * sin(3 * ph);
      break;
    case Inst::SawBass:
      if (i % 16 == 0) m_svf.Set(hz * (1.5 + 7 * std::exp(-t / 0.06)), 1.4);
      v = m_svf.Process(Saw(ph, dt)).low;
      break;
    case Inst::Brass:
      if (i % 16 == 0)
        m_svf.Set(hz * (1.5 + 5 * std::min(1.0, t / 0.06) * std::exp(-t / 0.4)), 1.0);
      v = m_svf.Process(0.6f * Saw(ph, dt) + 0.4f * Pulse(m_ph2, dt * 1.003, 0.4)).low;
      break;
  }
  m_ph += dt * pitch;
  m_ph2 += dt * 1.003;
  return e * v;
}

std::vector<float> DrumVoice(Drum drum, uint32_t seed) {
  Noise noise(seed ^ (static_cast<uint32_t>(drum) * 0x85ebca6bu));
  const SineTable& sin = Sin();
  double seconds = 0.3;
  switch (drum) {
    case Drum::Kick:
    case Drum::ChipKick:
      seconds = 0.35;
      break;
    case Drum::Snare:
    case Drum::ChipSnare:
    case Drum::Clap:
      seconds = 0.25;
      break;
    case Drum::Rim:
      seconds = 0.08;
      break;
    case Drum::Hat:
      seconds = 0.06;
      break;
    case Drum::OpenHat:
      seconds = 0.3;
      break;
    case Drum::Shaker:
      seconds = 0.1;
      break;
  }
  std::vector<float> s(Frames(seconds));
  Svf band;
  OnePole low;
  double ph = 0;
  switch (drum) {
    case Drum::Snare:
      band.Set(1800, 0.9);
      break;
    case Drum::Clap:
      band.Set(1200, 1.2);
      break;
    case Drum::Hat:
    case Drum::OpenHat:
      band.Set(9000, 0.8);
      break;
    case Drum::Shaker:
      band.Set(6500, 1.5);
      break;
    case Drum::ChipSnare:
      low.SetCutoff(6000);
      break;
    default:
      break;
  }
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const float n = noise.Next();
    float v = 0;
    switch (drum) {
      case Drum::Kick:
        ph += (48 + 110 * std::exp(-t / 0.035)) / kRate;
        v = static_cast<float>(std::exp(-t / 0.14)) * sin(ph) +
            0.3f * static_cast<float>(std::exp(-t / 0.003)) * n;
        break;
      case Drum::ChipKick:
        ph += (55 + 200 * std::exp(-t / 0.02)) / kRate;
        v = static_cast<float>(std::exp(-t / 0.1)) * Triangle(ph);
        break;
      case Drum::Snare:
        ph += 190.0 / kRate;
        v = 0.8f * static_cast<float>(std::exp(-t / 0.07)) * band.Process(n).band * 2.5f +
            0.5f * static_cast<float>(std::exp(-t / 0.04)) * sin(ph);
        break;
      case Drum::ChipSnare:
        v = static_cast<float>(std::exp(-t / 0.06)) * low.Low(n);
        break;
      case Drum::Clap: {
        // Three quick claps, then the room.
        double env =
            t < 0.03 ? std::exp(-std::fmod(t, 0.01) / 0.003) : std::exp(-(t - 0.03) / 0.08);
        v = 2.5f * static_cast<float>(env) * band.Process(n).band;
        break;
      }
      case Drum::Rim:
        ph += 820.0 / kRate;
        v = static_cast<float>(std::exp(-t / 0.018)) * (sin(ph) + 0.4f * sin(ph * 2.7));
        break;
      case Drum::Hat:
        v = 1.5f * static_cast<float>(std::exp(-t / 0.015)) * band.Process(n).high;
        break;
      case Drum::OpenHat:
        v = 1.2f * static_cast<float>(std::exp(-t / 0.09)) * band.Process(n).high;
        break;
      case Drum::Shaker:
        v = 2.0f * static_cast<float>(Hump(t, 0.012, seconds)) * band.Process(n).band;
        break;
    }
    s[i] = v;
  }
  // End at silence: the tail is short but cutting it off would click.
  for (size_t i = 0, fade = std::min<size_t>(s.size(), 200); i < fade; ++i)
    s[s.size() - 1 - i] *= static_cast<float>(i) / fade;
  return s;
}

// A bar-per-string melody: each space-separated token is one step: a note ("E5", "F#4", "Bb3"),
// "." to hold the previous note one more step, or "-" for a rest.
struct Step {
  int midi;  // -1: rest
  int steps;
};
std::vector<std::pair<int, Step>> ParseMelody(const std::string& bar) {
  std::vector<std::pair<int, Step>> out;  // (step index, note)
  std::istringstream in(bar);
  std::string tok;
  int index = 0;
  while (in >> tok) {
    if (tok == ".") {
      if (!out.empty() && out.back().second.midi >= 0) ++out.back().second.steps;
    } else if (tok == "-") {
      out.push_back({index, {-1, 1}});
    } else {
      static const int kBase[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
      int midi = kBase[tok[0] - 'A'];
      size_t k = 1;
      if (tok[k] == '#') midi += 1, ++k;
      if (tok[k] == 'b') midi -= 1, ++k;
      midi += 12 * (std::stoi(tok.substr(k)) + 1);
      out.push_back({index, {midi, 1}});
    }
    ++index;
  }
  return out;
}

void Melody(Song& song, Inst inst, const std::vector<std::string>& bars, double stepBeats,
            float vel, float pan, float echo, int firstBar = 0) {
  for (size_t b = 0; b < bars.size(); ++b)
    for (auto& [index, step] : ParseMelody(bars[b]))
      if (step.midi >= 0)
        song.Note(inst, (firstBar + static_cast<int>(b)) * 4 + index * stepBeats,
                  step.steps * stepBeats * 0.92, step.midi, vel, pan, echo);
}

// Home: a calm C major loop at 96 BPM for the menus: electric piano chords, a marimba tune, a
// round bass and soft hand percussion.
AudioClip MusicHome() {
  Song song(96, 8, 101);
  const std::vector<std::vector<int>> chords = {{60, 64, 67}, {60, 64, 69}, {60, 65, 69},
                                                {59, 62, 67}, {60, 64, 67}, {60, 64, 69},
                                                {62, 65, 69}, {59, 62, 67}};
  const int roots[] = {48, 45, 41, 43, 48, 45, 38, 43};
  for (int bar = 0; bar < 8; ++bar) {
    const double b = bar * 4;
    song.Chord(Inst::EPiano, b, 2.4, chords[bar], 0.32f, 0.15f);
    song.Chord(Inst::EPiano, b + 2.5, 1.4, chords[bar], 0.24f, 0.15f);
    song.Note(Inst::Bass, b, 1.4, roots[bar], 0.55f);
    song.Note(Inst::Bass, b + 1.5, 0.4, roots[bar], 0.4f);
    song.Note(Inst::Bass, b + 2, 1.4, roots[bar] + 7, 0.45f);
    song.Note(Inst::Bass, b + 3.5, 0.4, roots[bar] + 12, 0.35f);
    song.Hit(Drum::Kick, b, 0.55f);
    song.Hit(Drum::Kick, b + 2.5, 0.4f);
    song.Hit(Drum::Rim, b + 1, 0.35f, 0.2f);
    song.Hit(Drum::Rim, b + 3, 0.35f, 0.2f);
    for (int k = 0; k < 8; ++k)
      song.Hit(Drum::Shaker, b + k * 0.5, k % 2 ? 0.12f : 0.06f, -0.3f);
  }
  Melody(
      song, Inst::Marimba,
      {"E5 . G5 . C6 . G5 .", "A5 . G5 E5 . . C5 .", "A5 . C6 . A5 G5 F5 .", "G5 . . D5 E5 . D5 .",
       "E5 . G5 . C6 . D6 .", "E6 . D6 C6 . . A5 .", "F5 . A5 . D6 . C6 A5", "B5 . . G5 D5 . . -"},
      0.5, 0.5f, 0.15f, 0.35f);
  return song.Finish("Music_Home", 0.75, 0.35f, 0.5f);
}

// Main1: a bright G major chiptune at 120 BPM: pulse lead, fast pulse arpeggios, triangle bass
// and chip drums.
AudioClip MusicMain1() {
  Song song(120, 8, 202);
  const std::vector<std::vector<int>> chords = {
      {67, 71, 74, 79}, {64, 67, 71, 76}, {60, 64, 67, 72}, {62, 66, 69, 74}};
  const int roots[] = {43, 40, 36, 38};
  for (int bar = 0; bar < 8; ++bar) {
    const double b = bar * 4;
    const auto& chord = chords[bar % 4];
    for (int k = 0; k < 16; ++k)
      song.Note(Inst::Arp, b + k * 0.25, 0.2, chord[static_cast<size_t>(k % 4)], 0.1f, 0.4f);
    for (int k = 0; k < 8; ++k)
      song.Note(Inst::Triangle, b + k * 0.5, 0.42, roots[bar % 4] + (k % 2 ? 12 : 0), 0.55f);
    song.Hit(Drum::ChipKick, b, 0.7f);
    song.Hit(Drum::ChipKick, b + 2, 0.7f);
    song.Hit(Drum::ChipKick, b + 2.5, 0.5f);
    song.Hit(Drum::ChipSnare, b + 1, 0.45f);
    song.Hit(Drum::ChipSnare, b + 3, 0.45f);
    for (int k = 0; k < 8; ++k)
      song.Hit(Drum::Hat, b + k * 0.5, k % 2 ? 0.25f : 0.15f, 0.25f);
  }
  for (double f : {3.25, 3.5, 3.75})  // a little fill into the top of the loop
    song.Hit(Drum::ChipSnare, 28 + f, 0.35f);
  Melody(song, Inst::Square,
         {"B4 . D5 . G5 . F#5 G5", "E5 . . B4 E5 . G5 .", "E5 . C5 . G5 . E5 .",
          "F#5 . A5 . D5 . F#5 .", "G5 . B5 . A5 G5 F#5 G5", "B5 . . G5 E5 . G5 A5",
          "G5 . E5 . C5 . E5 G5", "A5 . . F#5 D5 . - -"},
         0.5, 0.3f, -0.15f, 0.25f);
  return song.Finish("Music_Main1", 0.5, 0.3f, 0.4f);
}

// Main2: a moody A minor loop at 104 BPM: plucked-string arpeggios over a soft pad, a low bass,
// claps and a shaker; a bell tune answers in the second half.
AudioClip MusicMain2() {
  Song song(104, 8, 303);
  const std::vector<std::vector<int>> chords = {
      {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 60, 64, 67}, {55, 59, 62, 67},
      {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}, {56, 59, 64, 68}};
  const int roots[] = {45, 41, 48, 43, 45, 41, 43, 40};
  const int arp[] = {0, 1, 2, 3, 2, 1, 2, 1};
  for (int bar = 0; bar < 8; ++bar) {
    const double b = bar * 4;
    const auto& chord = chords[bar];
    for (int k = 0; k < 8; ++k)
      song.Note(Inst::Pluck, b + k * 0.5, 1.0, chord[static_cast<size_t>(arp[k])] + 12, 0.45f,
                k % 2 ? 0.3f : -0.3f, 0.3f);
    song.Chord(Inst::Pad, b, 3.8, {chord[0], chord[1], chord[2]}, 0.09f);
    song.Note(Inst::Bass, b, 1.4, roots[bar], 0.6f);
    song.Note(Inst::Bass, b + 1.5, 0.4, roots[bar], 0.4f);
    song.Note(Inst::Bass, b + 2.5, 1.3, roots[bar], 0.5f);
    song.Hit(Drum::Kick, b, 0.7f);
    song.Hit(Drum::Kick, b + 1.75, 0.45f);
    song.Hit(Drum::Kick, b + 2.5, 0.6f);
    song.Hit(Drum::Clap, b + 1, 0.45f, -0.1f);
    song.Hit(Drum::Clap, b + 3, 0.45f, -0.1f);
    for (int k = 0; k < 16; ++k)
      song.Hit(Drum::Shaker, b + k * 0.25, k % 4 == 2 ? 0.12f : 0.05f, 0.35f);
  }
  Melody(song, Inst::Bell,
         {"E5 . . . C5 . D5 .", "E5 . . . A4 . C5 .", "D5 . . . B4 . G4 .", "G#4 . . . B4 . . ."},
         0.5, 0.3f, 0.1f, 0.4f, 4);
  return song.Finish("Music_Main2", 0.75, 0.4f, 0.45f);
}

// Main3: a quick D dorian groove at 136 BPM: off-beat organ stabs, a syncopated filtered bass,
// a brass riff answering every other bar and a busy break.
AudioClip MusicMain3() {
  Song song(136, 8, 404);
  const std::vector<std::vector<int>> chords = {{62, 65, 69, 72}, {62, 67, 71}, {62, 65, 69, 72},
                                                {62, 67, 71},     {60, 65, 69}, {60, 64, 67},
                                                {62, 65, 69, 72}, {61, 64, 69}};
  const int roots[] = {38, 43, 38, 43, 41, 36, 38, 45};
  // Sixteenth steps of the bass line and the interval each plays.
  const std::pair<int, int> bass[] = {{0, 0}, {3, 12}, {6, 0}, {8, 7}, {10, 0}, {11, 12}, {14, 10}};
  for (int bar = 0; bar < 8; ++bar) {
    const double b = bar * 4;
    for (double off : {0.5, 1.5, 2.5, 3.5})
      song.Chord(Inst::Organ, b + off, 0.3, chords[bar], 0.16f);
    for (auto [step, interval] : bass)
      song.Note(Inst::SawBass, b + step * 0.25, 0.22, roots[bar] + interval, 0.6f);
    song.Hit(Drum::Kick, b, 0.75f);
    song.Hit(Drum::Kick, b + 0.75, 0.5f);
    song.Hit(Drum::Kick, b + 2.5, 0.65f);
    song.Hit(Drum::Snare, b + 1, 0.55f);
    song.Hit(Drum::Snare, b + 3, 0.55f);
    song.Hit(Drum::Snare, b + 3.75, 0.15f);
    for (int k = 0; k < 16; ++k) {
      if (k == 6 || k == 14)
        song.Hit(Drum::OpenHat, b + k * 0.25, 0.2f, 0.3f);
      else
        song.Hit(Drum::Hat, b + k * 0.25, k % 2 ? 0.12f : 0.22f, 0.3f);
    }
  }
  const std::vector<std::string> riffs = {"- - D6 C6 A5 . G5 .", "- - D6 C6 A5 . C6 D6",
                                          "- - E6 D6 C6 . G5 .", "- - E6 C#6 A5 . E5 ."};
  for (int k = 0; k < 4; ++k)
    Melody(song, Inst::Brass, {riffs[static_cast<size_t>(k)]}, 0.5, 0.28f, -0.2f, 0.3f, 2 * k + 1);
  return song.Finish("Music_Main3", 0.75, 0.3f, 0.35f);
}

struct Recipe {
  const char* name;
  AudioClip (*render)();
};

AudioClip ExplosionGrenade() {
  return Explosion("ExplosionGrenade", 1.0, 140, 42, 0.3, 0.22, 21, 0.5f);
}
AudioClip ExplosionMissile() {
  return Explosion("ExplosionMissile", 1.5, 110, 30, 0.5, 0.4, 25, 0.9f);
}

const Recipe kRecipes[] = {
    {"Shoot", Shoot},
    {"ExplosionGrenade", ExplosionGrenade},
    {"ExplosionMissile", ExplosionMissile},
    {"Pause", Pause},
    {"Win", Win},
    {"Fail", Fail},
    {"arrowFly", ArrowFly},
    {"enemyDie", EnemyDie},
    {"Coins", Coins},
    {"UseItem", UseItem},
    {"Star", Star},
    {"FlyMissile", FlyMissile},
    {"Click", Click},
    {"Lurch", Lurch},
    {"Music_Home", MusicHome},
    {"Music_Main1", MusicMain1},
    {"Music_Main2", MusicMain2},
    {"Music_Main3", MusicMain3},
};
}  // namespace

namespace AudioSynth {
const std::vector<std::string>& ClipNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Recipe& r : kRecipes)
      out.emplace_back(r.name);
    return out;
  }();
  return names;
}

std::optional<AudioClip> Render(std::string_view name) {
  for (const Recipe& r : kRecipes)
    if (name == r.name) return r.render();
  return std::nullopt;
}

std::optional<size_t> Frames(std::string_view name) {
  for (const Recipe& r : kRecipes) {
    if (name != r.name) continue;
    // Every effect is one buffer of a fixed length; music is streamed and cheap to make.
    t_lengthOnly = true;
    const AudioClip clip = r.render();
    t_lengthOnly = false;
    return clip.frames();
  }
  return std::nullopt;
}
}  // namespace AudioSynth
