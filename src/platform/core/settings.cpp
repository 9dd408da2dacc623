/*
 * Holds the merged settings in one JSON object that lives as long as the process. Load fills it
 * from the shipped defaults, checks the format constants, then lays the data folder's override
 * over it key by key. Lookups go through Find, which triggers that load on first use, and a getter
 * hands back the caller's fallback when the key is absent or its value has an unsuitable type. A
 * failed load leaves the object empty, so lookups then give fallbacks.
 */
#include "platform/core/settings.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "platform/core/json_file.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

using nlohmann::json;

namespace {
// Stays a JSON object between calls, even after a failed load, because lookups and SetForTesting
// address it by string key.
json g_values = json::object();
bool g_loaded = false;
std::string g_error;  // why the defaults did not load

bool ReadJsonFile(const std::filesystem::path& path, json& out, std::string& error) {
  if (!JsonFile::Read(path, out, error)) return false;
  if (!out.is_object()) {
    error = "expected a JSON object at the top";
    return false;
  }
  return true;
}

// The save store's format constants: every entry ever saved was encrypted with them, so they
// come from the shipped defaults alone (an override would make every saved entry unreadable,
// and the next save would write defaults over the player's progress), and a default of the
// wrong kind stops the start instead of reading as 0.
struct FormatConstant {
  // `expected` completes the error text "must be ..."; `valid` decides whether the default passes.
  const char* key;
  const char* expected;
  bool (*valid)(const json&);
};
const FormatConstant kFormatConstants[] = {
    {"prefs.salt", "a 32-bit integer",
     [](const json& v) {
       // The parser stores non-negative integers as unsigned, so they are compared as such first;
       // reading a huge one as int64_t could wrap into the accepted range.
       if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t{INT32_MAX};
       return v.is_number_integer() && v.get<int64_t>() >= INT32_MIN &&
              v.get<int64_t>() <= INT32_MAX;
     }},
    {"prefs.pbkdf2_salt", "13 bytes as 26 hex digits",
     [](const json& v) {
       if (!v.is_string()) return false;
       const std::string& s = v.get_ref<const std::string&>();
       return s.size() == 26 && s.find_first_not_of("0123456789abcdefABCDEF") == s.npos;
     }},
};

bool IsFormatConstant(std::string_view key) {
  for (const FormatConstant& c : kFormatConstants)
    if (key == c.key) return true;
  return false;
}

// How an error names a value's kind: integers and other numbers apart, since an integer
// setting refuses 1.5.
std::string KindName(const json& v) {
  // Goes before the general number test, which is also true for integers.
  if (v.is_number_integer()) return "an integer";
  if (v.is_number()) return "a number";
  if (v.is_string()) return "a string";
  if (v.is_boolean()) return "true or false";
  if (v.is_object()) return "an object";
  if (v.is_array()) return "an array";
  return "null";
}

// Not symmetric: `a` is the default, `b` the override. A default of 2.5 accepts 3, but a default
// of 3 refuses both 1.5 and 3.0.
bool SameKind(const json& a, const json& b) {
  if (a.is_number() && b.is_number()) return a.is_number_float() || !b.is_number_float();
  return a.type() == b.type();
}

const json* Find(std::string_view key) {
  if (!g_loaded) Settings::Load();
  auto it = g_values.find(std::string(key));
  return it == g_values.end() ? nullptr : &*it;
}
}  // namespace

namespace Settings {
bool Load() {
  // Set before anything can fail, so a failed load is not repeated by every later lookup.
  g_loaded = true;
  g_values = json::object();
  g_error.clear();
  auto defaults = Paths::AssetDir() / "settings.json";
  std::string error;
  if (!ReadJsonFile(defaults, g_values, error)) {
    g_error = "SETTINGS: " + defaults.string() + ": " + error;
    Debug::LogError(g_error);
    // A failed read may have left something other than an object here.
    g_values = json::object();
    return false;
  }
  for (const FormatConstant& c : kFormatConstants) {
    auto it = g_values.find(c.key);
    if (it == g_values.end() || !c.valid(*it)) {
      g_error = "SETTINGS: " + defaults.string() + ": key '" + c.key + "' must be " + c.expected +
                ", not " + (it == g_values.end() ? std::string("missing") : it->dump());
      Debug::LogError(g_error);
      g_values = json::object();
      return false;
    }
  }
  auto override = Paths::DataDir() / "settings.json";
  if (!std::filesystem::exists(override)) return true;
  json user;
  // A bad override is only logged: the result is still true and LoadError stays empty.
  if (!ReadJsonFile(override, user, error)) {
    Debug::LogError("SETTINGS: " + override.string() + ": " + error + "; using the defaults");
    return true;
  }
  for (auto& [key, value] : user.items()) {
    // Only keys already among the defaults can be set, so a misspelt key is reported instead of
    // lingering unused.
    auto it = g_values.find(key);
    if (it == g_values.end()) {
      Debug::LogError("SETTINGS: " + override.string() + ": unknown key '" + key + "' ignored");
    } else if (IsFormatConstant(key)) {
      Debug::LogError("SETTINGS: " + override.string() + ": key '" + key +
                      "' is a constant of the save format and cannot be overridden; ignored");
    } else if (!SameKind(*it, value)) {
      Debug::LogError("SETTINGS: " + override.string() + ": key '" + key + "' must be " +
                      KindName(*it) + ", not " + KindName(value) + "; default kept");
    } else {
      *it = value;
    }
  }
  return true;
}

const std::string& LoadError() {
  return g_error;
}

bool Has(std::string_view key) {
  return Find(key) != nullptr;
}

std::string GetString(std::string_view key, std::string_view fallback) {
  const json* v = Find(key);
  return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

int64_t GetInt(std::string_view key, int64_t fallback) {
  const json* v = Find(key);
  if (!v || !v->is_number_integer()) return fallback;
  // Above INT64_MAX the conversion would wrap: 18446744073709551615 would come back as -1.
  if (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t{INT64_MAX}) return fallback;
  return v->get<int64_t>();
}

double GetFloat(std::string_view key, double fallback) {
  const json* v = Find(key);
  // Integers pass too, so a setting written as 3 reads as 3.0.
  return v && v->is_number() ? v->get<double>() : fallback;
}

bool GetBool(std::string_view key, bool fallback) {
  const json* v = Find(key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

// Skips the kind and format-constant checks and may add new keys. `jsonValue` is JSON text, so a
// string needs its own quotes; malformed text throws. A later Load discards the change.
void SetForTesting(std::string_view key, const std::string& jsonValue) {
  // Loads first, since a lazy load afterwards would wipe the value just set.
  if (!g_loaded) Load();
  g_values[std::string(key)] = json::parse(jsonValue);
}
}  // namespace Settings
