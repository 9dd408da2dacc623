/*
 * Builds one JSON object per event, stamps it with the time and appends it as a line, opening the
 * file anew for each event.
 */
#include "platform/analytics/analytics.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace Analytics {
namespace {
std::mutex g_mutex;

void Append(nlohmann::json event) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  event["time"] = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  const std::string line =
      event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // Held over open, write and flush so lines from two threads cannot mix. The text is built before
  // locking.
  std::lock_guard lock(g_mutex);
  std::ofstream out(FilePath(), std::ios::app | std::ios::binary);
  out << line;
  // A failed open leaves the stream in error, so this test covers it too.
  if (!out.flush()) Debug::LogWarning("ANALYTICS: cannot write " + FilePath().string());
}
}  // namespace

std::filesystem::path FilePath() {
  return Paths::DataDir() / kFileName;
}

void LogEvent(const std::string& name) {
  Append({{"event", name}});
}

void LogEvent(const std::string& name, const std::string& parameter, int64_t value) {
  Append({{"event", name}, {"params", {{parameter, value}}}});
}
}  // namespace Analytics
