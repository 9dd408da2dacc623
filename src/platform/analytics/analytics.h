#pragma once
// Analytics events, as the phone builds send them to their analytics service. On the desktop
// each event is one JSON line appended to analytics.jsonl in the data folder:
//
//   {"event":"muahang","params":{"thoigianmua":1},"time":1766631600}
//
// `time` is Unix seconds. Names and texts are written as JSON strings (escaped; bytes that are
// not UTF-8 are replaced), so no event can break the file's lines. A file that cannot be written
// loses the event with one logged line; the game goes on. Safe from any thread.

#include <cstdint>
#include <filesystem>
#include <string>

namespace Analytics {
inline constexpr const char* kFileName = "analytics.jsonl";
/// The standard event a session's start is reported with.
inline constexpr const char* kEventAppOpen = "app_open";

void LogEvent(const std::string& name);
/// An event with one integer parameter.
void LogEvent(const std::string& name, const std::string& parameter, int64_t value);

/// Where the events go: Paths::DataDir()/analytics.jsonl.
std::filesystem::path FilePath();
}  // namespace Analytics
