/*
 * Turns text, or a file read whole through Files, into a JSON value, reporting failure as false
 * plus a message.
 */
#include "platform/core/json_file.h"

#include <optional>
#include <system_error>

#include "platform/core/files.h"

namespace JsonFile {
bool Parse(std::string_view text, nlohmann::json& out, std::string& error) {
  try {
    out = nlohmann::json::parse(text.begin(), text.end());
    return true;
  } catch (const nlohmann::json::exception& e) {
    std::string what = e.what();
    // The first "] " ends the tag, so "[json.exception.parse_error.101] parse error" is cut to
    // "parse error".
    if (const size_t at = what.find("] ");
        what.rfind("[json.exception", 0) == 0 && at != std::string::npos)
      what = what.substr(at + 2);
    error = what;
  } catch (const std::exception& e) {
    // Running out of memory on a huge document is that document's fault too.
    error = e.what();
  }
  // Both catches end here: a failed parse leaves null, not the caller's old value. When Read fails
  // before parsing, out keeps it.
  out = nlohmann::json();
  return false;
}

bool Read(const std::filesystem::path& path, nlohmann::json& out, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "cannot open " + path.string() + " (it is a folder)";
    return false;
  }
  const std::optional<std::string> text = Files::ReadBounded(path, error);
  if (!text) return false;
  if (Parse(*text, out, error)) return true;
  error = "malformed JSON: " + error;
  return false;
}
}  // namespace JsonFile
