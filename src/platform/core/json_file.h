#pragma once
// Reading JSON that comes from outside the program: asset files, the data folder's settings and
// anything else a player or a level maker can edit or damage.
//
// nlohmann throws more than parse errors while parsing (a number too large for a double, 1e400,
// is an out_of_range error); these helpers turn every failure into an error text, so a damaged
// file is reported as that file's error and never escapes as an exception.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace JsonFile {
/// Parses `text`; false with the reason in `error`: nlohmann's wording without its
/// "[json.exception...]" tag, e.g. "parse error at line 3, column 5: ..." or "number overflow
/// parsing '1e400'".
bool Parse(std::string_view text, nlohmann::json& out, std::string& error);
/// Reads and parses `path`; false with "cannot open ..." or "malformed JSON: <reason>".
bool Read(const std::filesystem::path& path, nlohmann::json& out, std::string& error);
}  // namespace JsonFile
