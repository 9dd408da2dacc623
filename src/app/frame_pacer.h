#pragma once
// Keeps the window's frames at the display's pace.
//
// Where the renderer waits for the display's vertical sync, presenting a frame is the wait and
// the pacer only checks that it happens: some drivers (virtual displays among them) accept the
// request and never block, and then the pacer waits instead. Without vsync it waits for fixed
// deadlines one period apart, asleep until the deadline (the system wakes a sleeper a few tens of
// microseconds late, well inside a frame; spinning through the last stretch would cost a few
// percent of a core for nothing), so frames neither drift with millisecond rounding nor burst
// to catch up after a slow one.

#include <functional>

class FramePacer {
 public:
  /// Seconds on a monotonic clock.
  using Clock = std::function<double()>;
  /// Sleeps for about that many seconds (> 0; may wake early or late).
  using Sleep = std::function<void(double)>;

  /// Frames presented before the pacer judges whether vsync really waits.
  static constexpr int kProbeFrames = 30;

  FramePacer(Clock clock, Sleep sleep);

  /// `period`: seconds per frame (the display's or the game's rate); `vsync`: the renderer's
  /// present is meant to wait for the display.
  void Configure(double period, bool vsync);
  /// Call right after each present; returns once the next frame may start.
  void FramePresented();

  /// True while presenting is trusted to pace the frames.
  bool pacedByVsync() const { return m_vsync; }
  double period() const { return m_period; }

 private:
  void WaitUntil(double deadline);

  Clock m_clock;
  Sleep m_sleep;
  double m_period = 1.0 / 60.0;
  bool m_vsync = false;
  int m_probed = 0;
  double m_probeStart = 0;
  double m_deadline = -1;  // < 0: not started
};
