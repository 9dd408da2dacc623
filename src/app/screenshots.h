#pragma once
// Screenshots of a run: --screenshot F.png writes the last frame to F.png, and
// --screenshot-at T1,T2 also writes F-T1.png, F-T2.png at those times.
//
// Times are seconds on the input clock (InputSystem::Now: game time that keeps running while a
// pause holds the time scale at 0). A shot is taken after the first frame that reaches its time.

#include <filesystem>
#include <vector>

/// The file of the shot at `seconds`: "shots/title.png" at 1.5 -> "shots/title-1.5.png", at 3
/// -> "shots/title-3.png" (the shortest decimal that reads back as the time). A name without an
/// extension gets ".png".
std::filesystem::path ScreenshotPathAt(const std::filesystem::path& file, double seconds);

/// Which of the asked-for times are due, each once, in time order.
class ScreenshotSchedule {
 public:
  explicit ScreenshotSchedule(std::vector<double> times);
  /// The times not yet taken that are at or before `now`.
  std::vector<double> TakeDue(double now);
  /// The times never reached (the run ended first).
  std::vector<double> Missed() const;

 private:
  std::vector<double> m_times;
  size_t m_next = 0;
};
