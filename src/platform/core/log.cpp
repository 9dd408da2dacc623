/*
 * Turns each message into one prefixed, printable line and sends it to the newest capture, the log
 * file or stderr. The level calls go through Write, which cleans the line and picks the sink under
 * g_mutex. Switching files, nesting captures and counting captured lines take the same lock, which
 * is not recursive, so code holding it must not log.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <mutex>

namespace {
// Service threads may log too; the sink is the only shared state.
std::mutex g_mutex;
FILE* g_file = nullptr;
LogCapture* g_capture = nullptr;

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Warning:
      return "warning: ";
    case LogLevel::Error:
      return "error: ";
    default:
      return "";
  }
}
}  // namespace

namespace Debug {
void Log(std::string_view message) {
  Write(LogLevel::Info, message);
}
void LogWarning(std::string_view message) {
  Write(LogLevel::Warning, message);
}
void LogError(std::string_view message) {
  Write(LogLevel::Error, message);
}

void Write(LogLevel level, std::string_view message) {
  std::lock_guard lock(g_mutex);
  std::string line = std::string(Prefix(level)) + std::string(message);
  // One message is one line, whatever the caller passed, and the whole of it is printed.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  line = Printable(line);
  if (g_capture) {
    g_capture->m_lines.push_back(line);
    if (!g_capture->m_passThrough) return;
  }
  FILE* out = g_file ? g_file : stderr;
  std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      out += c;
      continue;
    }
    static const char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
  }
  return out;
}

bool SetLogFile(const std::string& path) {
  std::lock_guard lock(g_mutex);
  // Opened before the old file is closed, so a failed open keeps the current sink.
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return false;
  if (g_file) std::fclose(g_file);
  g_file = f;
  return true;
}

void ResetSink() {
  std::lock_guard lock(g_mutex);
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
}
}  // namespace Debug

LogCapture::LogCapture(bool passThrough) : m_passThrough(passThrough) {
  std::lock_guard lock(g_mutex);
  m_previous = g_capture;
  g_capture = this;
}

LogCapture::~LogCapture() {
  std::lock_guard lock(g_mutex);
  // Captures form a stack through m_previous, so they must end in reverse order of creation.
  g_capture = m_previous;
}

bool LogCapture::Contains(std::string_view text) const {
  return Count(text) > 0;
}

int LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(g_mutex);
  int n = 0;
  for (const auto& l : m_lines) {
    if (l.find(text) != std::string::npos) ++n;
  }
  return n;
}
