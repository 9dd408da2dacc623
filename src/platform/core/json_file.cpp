/*
 * Parses JSON from text or a file and reports failures as a message, not an exception.
 */
#include "platform/core/json_file.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace JsonFile {
bool Parse(std::string_view text, nlohmann::json& out, std::string& error) {
  try {
    out = nlohmann::json::parse(text.begin(), text.end());
    return true;
  } catch (const nlohmann::json::exception& e) {
    std::string what = e.what();
    // Drops the library's tag: "[json.exception.parse_error.101] parse error" becomes "parse
    // error".
    if (const size_t at = what.find("] ");
        what.rfind("[json.exception", 0) == 0 && at != std::string::npos)
      what = what.substr(at + 2);
    error = what;
  } catch (const std::exception& e) {
    // Running out of memory on a huge document is that document's fault too.
    error = e.what();
  }
  // After a failed parse the caller gets a null value, not its earlier contents.
  out = nlohmann::json();
  return false;
}

bool Read(const std::filesystem::path& path, nlohmann::json& out, std::string& error) {
  std::error_code ec;
  // Checked first because Linux can open a folder for reading, and the error would only show later
  // as malformed JSON.
  if (std::filesystem::is_directory(path, ec)) {
    error = "cannot open " + path.string() + " (it is a folder)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string();
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (Parse(text.str(), out, error)) return true;
  error = "malformed JSON: " + error;
  return false;
}
}  // namespace JsonFile
