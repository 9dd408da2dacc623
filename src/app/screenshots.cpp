/*
 * Names screenshot files by their time and hands out the requested times as a run's clock
 * advances. The schedule keeps a sorted list and an index that only moves forward: TakeDue returns
 * what the index passes, and Missed returns what is left behind it.
 */
#include "app/screenshots.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {
// Frame times are sums of float frame lengths; a shot asked for at 1.5 is due in the frame whose
// time reads 1.4999999.
constexpr double kDueTolerance = 1e-6;
}  // namespace

std::filesystem::path ScreenshotPathAt(const std::filesystem::path& file, double seconds) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed);
  // A time too long for the buffer is written as "0".
  const std::string time = ec == std::errc() ? std::string(buf, end) : std::string("0");
  const std::string ext = file.has_extension() ? file.extension().string() : ".png";
  return file.parent_path() / (file.stem().string() + "-" + time + ext);
}

ScreenshotSchedule::ScreenshotSchedule(std::vector<double> times) : m_times(std::move(times)) {
  // unique removes only neighbouring duplicates, so the sort must come first: 3, 1.5, 1.5 becomes
  // 1.5, 3.
  std::sort(m_times.begin(), m_times.end());
  m_times.erase(std::unique(m_times.begin(), m_times.end()), m_times.end());
}

std::vector<double> ScreenshotSchedule::TakeDue(double now) {
  std::vector<double> due;
  while (m_next < m_times.size() && m_times[m_next] <= now + kDueTolerance)
    due.push_back(m_times[m_next++]);
  return due;
}

std::vector<double> ScreenshotSchedule::Missed() const {
  return {m_times.begin() + static_cast<std::ptrdiff_t>(m_next), m_times.end()};
}
