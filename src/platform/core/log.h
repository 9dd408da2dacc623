#pragma once
// The debug log: one line per message, never shown to the player.
//
// Lines go to a sink: stderr by default, a file with --log, or a capture installed by a test.
// Messages are plain text; callers prefix their subsystem where it helps ("LEVEL: ...").

#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Info, Warning, Error };

namespace Debug {
void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);
void Write(LogLevel level, std::string_view message);

/// `text` with each control character (a NUL, an escape, a tab) written as \u00XX, as JSON would
/// write it. Names and keys read from files go through this before they reach a message: a NUL
/// in a key would otherwise end the line where a C string ends, and the reader would never see
/// the key that is wrong.
std::string Printable(std::string_view text);

/// Sends every later line to `path` (appending). Returns false when the file cannot be opened.
bool SetLogFile(const std::string& path);
/// Back to stderr.
void ResetSink();
}  // namespace Debug

/// Collects every log line while it lives (for tests); lines still reach the previous sink
/// only when `passThrough` is set. Captures nest.
class LogCapture {
 public:
  explicit LogCapture(bool passThrough = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& Lines() const { return m_lines; }
  /// True when some line contains `text`.
  bool Contains(std::string_view text) const;
  /// How many lines contain `text`.
  int Count(std::string_view text) const;
  void Clear() { m_lines.clear(); }

 private:
  friend void Debug::Write(LogLevel, std::string_view);
  std::vector<std::string> m_lines;
  LogCapture* m_previous;
  bool m_passThrough;
};
