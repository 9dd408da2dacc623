#include "platform/core/settings.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/paths.h"

using nlohmann::json;

namespace {
json g_values = json::object();
bool g_loaded = false;

bool ReadJsonFile(const std::filesystem::path& path, json& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open";
    return false;
  }
  try {
    out = json::parse(in);
  } catch (const json::parse_error& e) {
    error = std::string("malformed JSON: ") + e.what();
    return false;
  }
  if (!out.is_object()) {
    error = "expected a JSON object at the top";
    return false;
  }
  return true;
}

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
  g_loaded = true;
  g_values = json::object();
  auto defaults = Paths::AssetDir() / "settings.json";
  std::string error;
  if (!ReadJsonFile(defaults, g_values, error)) {
    Debug::LogError("SETTINGS: " + defaults.string() + ": " + error);
    g_values = json::object();
    return false;
  }
  auto override = Paths::DataDir() / "settings.json";
  if (!std::filesystem::exists(override)) return true;
  json user;
  if (!ReadJsonFile(override, user, error)) {
    Debug::LogError("SETTINGS: " + override.string() + ": " + error + "; using the defaults");
    return true;
  }
  for (auto& [key, value] : user.items()) {
    auto it = g_values.find(key);
    if (it == g_values.end()) {
      Debug::LogError("SETTINGS: " + override.string() + ": unknown key '" + key + "' ignored");
    } else if (!SameKind(*it, value)) {
      Debug::LogError("SETTINGS: " + override.string() + ": key '" + key + "' must be a " +
                      it->type_name() + ", not a " + value.type_name() + "; default kept");
    } else {
      *it = value;
    }
  }
  return true;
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
  return v && v->is_number_integer() ? v->get<int64_t>() : fallback;
}

double GetFloat(std::string_view key, double fallback) {
  const json* v = Find(key);
  return v && v->is_number() ? v->get<double>() : fallback;
}

bool GetBool(std::string_view key, bool fallback) {
  const json* v = Find(key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

void SetForTesting(std::string_view key, const std::string& jsonValue) {
  if (!g_loaded) Load();
  g_values[std::string(key)] = json::parse(jsonValue);
}
}  // namespace Settings
