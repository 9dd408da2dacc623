#pragma once
// The engine's clocks.
//
// Game time (`time`, `deltaTime`) runs at `timeScale` and stops at 0, or while it is held (a
// full-screen ad in front, as a phone pauses the app under one); real time
// (`realtimeSinceStartup`, `unscaledDeltaTime`) always runs. All values are seconds. The source
// of real time is injected: the wall clock in the app, a manual clock in tests and headless runs,
// so a run with a fixed frame time is repeatable.

#include <chrono>
#include <cstdint>

/// Where real time comes from.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds since some fixed origin; never decreases.
  virtual double Now() = 0;
};

class RealClock final : public Clock {
 public:
  double Now() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
};

/// A clock that moves only when told to (tests, headless runs).
class ManualClock final : public Clock {
 public:
  double Now() override { return m_now; }
  void Advance(double seconds) { m_now += seconds; }

 private:
  double m_now = 0;
};

class Time {
 public:
  /// Game time at the start of this frame; inside FixedUpdate, the time of the fixed step.
  static float time() { return static_cast<float>(s_time); }
  /// Game time as a double, for waits that must not lose precision over long runs.
  static double timeAsDouble() { return s_time; }
  /// Scaled seconds since the last frame; inside FixedUpdate, `fixedDeltaTime`.
  static float deltaTime() { return s_deltaTime; }
  static float unscaledDeltaTime() { return s_unscaledDeltaTime; }
  static float unscaledTime() { return static_cast<float>(s_unscaledTime); }
  static float fixedDeltaTime() { return kFixedDeltaTime; }
  static float timeScale() { return s_timeScale; }
  /// Negative values read as 0.
  static void SetTimeScale(float scale) { s_timeScale = scale < 0 ? 0 : scale; }
  static float realtimeSinceStartup() { return static_cast<float>(s_realtime); }
  /// Real seconds as a double, for waits that must not lose precision over long runs.
  static double realtimeSinceStartupAsDouble() { return s_realtime; }
  static int64_t frameCount() { return s_frameCount; }
  /// Holds game time from the next frame on: while held, game time, the fixed steps (physics)
  /// and game-time waits stand still whatever the time scale is, and the time scale the game
  /// sets meanwhile is kept for when the hold ends. Real time runs on. Holds nest: each
  /// Hold(true) is undone by one Hold(false).
  static void Hold(bool held) {
    s_holds += held ? 1 : -1;
    if (s_holds < 0) s_holds = 0;
  }
  static bool held() { return s_holds > 0; }
  /// True while the engine runs fixed steps (FixedUpdate, physics, fixed-step waits).
  static bool inFixedTimeStep() { return s_inFixedStep; }

  static constexpr float kFixedDeltaTime = 0.02f;
  /// The most game time one frame may advance, so a stall does not run hundreds of steps.
  static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;

 private:
  friend class Engine;
  static void Reset() {
    s_time = s_deltaTime = s_unscaledDeltaTime = 0;
    s_unscaledTime = s_realtime = 0;
    s_timeScale = 1;
    s_frameCount = 0;
    s_inFixedStep = false;
    s_holds = 0;
  }
  static inline double s_time = 0;
  static inline float s_deltaTime = 0;
  static inline float s_unscaledDeltaTime = 0;
  static inline double s_unscaledTime = 0;
  static inline double s_realtime = 0;
  static inline float s_timeScale = 1;
  static inline int64_t s_frameCount = 0;
  static inline bool s_inFixedStep = false;
  static inline int s_holds = 0;
};
