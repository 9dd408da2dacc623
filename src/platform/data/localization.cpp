/*
 * Turns a text key into a string in the player's language. The choice is not cached here: a lookup
 * reads the locale code from PlayerPrefs and matches it against a fixed language list, while the
 * texts come from a JSON table parsed on first use and kept in a function-local static. Changing
 * the language writes the preference before raising the callback, so listeners that fetch texts
 * already get the new ones.
 */
#include "platform/data/localization.h"

#include <map>
#include <optional>

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/data/prefs_store.h"

namespace Localization {
namespace {

struct Language {
  SystemLanguage system;
  const char* code;
};
// English must stay first: Current() returns element 0 when the stored code matches no entry.
constexpr Language kLanguages[] = {
    {SystemLanguage::English, "en"},  {SystemLanguage::French, "fr"},
    {SystemLanguage::Italian, "it"},  {SystemLanguage::German, "de"},
    {SystemLanguage::Chinese, "zh"},  {SystemLanguage::Russian, "ru"},
    {SystemLanguage::Japanese, "ja"},
};
constexpr const char* kFallbackCode = "en";
constexpr const char* kTableFile = "text/strings.json";

using Table = std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

// No value means loading has not been tried; a present but empty table means it failed.
std::optional<Table>& LoadedTable() {
  static std::optional<Table> table;
  return table;
}

// A table that fails to load is logged once and stays empty, so every lookup gives its key.
const Table& GetTable() {
  std::optional<Table>& table = LoadedTable();
  if (table) return *table;
  // Filled before reading, so that after a failure the next call returns at the check above
  // instead of reading and logging again.
  table.emplace();
  Json j;
  std::string error;
  if (!Assets::ReadJson(kTableFile, j, error)) {
    Debug::LogError("LOCALIZATION: " + error);
    return *table;
  }
  if (!j.is_object()) {
    Debug::LogError(std::string("LOCALIZATION: ") + kTableFile + ": expected an object");
    return *table;
  }
  // Built aside and moved in only when complete: one bad entry, even in the last language, leaves
  // no texts rather than half a table.
  Table parsed;
  for (auto& [code, texts] : j.items()) {
    if (!texts.is_object()) {
      Debug::LogError(std::string("LOCALIZATION: ") + kTableFile + ": /" + code +
                      ": expected an object");
      return *table;
    }
    for (auto& [key, text] : texts.items()) {
      if (!text.is_string()) {
        Debug::LogError(std::string("LOCALIZATION: ") + kTableFile + ": /" + code + "/" + key +
                        ": expected a string");
        return *table;
      }
      parsed[code][key] = text.get<std::string>();
    }
  }
  *table = std::move(parsed);
  return *table;
}

const Language* FindBySystem(int systemLanguage) {
  for (const Language& l : kLanguages)
    if (static_cast<int>(l.system) == systemLanguage) return &l;
  return nullptr;
}

const Language& Current() {
  const std::string code = PlayerPrefs::GetString(kLocaleKey, kFallbackCode);
  for (const Language& l : kLanguages)
    if (code == l.code) return l;
  return kLanguages[0];
}

// An empty text counts as found, so Get returns it without falling back to English.
std::optional<std::string> Lookup(std::string_view code, std::string_view key) {
  const Table& table = GetTable();
  auto lang = table.find(code);
  if (lang == table.end()) return std::nullopt;
  auto text = lang->second.find(key);
  if (text == lang->second.end()) return std::nullopt;
  return text->second;
}

}  // namespace

bool SetLanguage(int systemLanguage) {
  const Language* language = FindBySystem(systemLanguage);
  if (!language) {
    Debug::Log("LOCALIZATION: no texts for system language " + std::to_string(systemLanguage));
    return false;
  }
  // Must run before the write, since Current() reads the same preference. With nothing stored,
  // choosing English (10) stores "en" but raises no callback.
  const bool changed = Current().code != std::string_view(language->code);
  PlayerPrefs::SetString(kLocaleKey, language->code);
  if (changed) onLanguageChanged().Invoke();
  return true;
}

SystemLanguage CurrentLanguage() {
  return Current().system;
}

std::string CurrentLocale() {
  return Current().code;
}

std::string LocaleOf(int systemLanguage) {
  const Language* language = FindBySystem(systemLanguage);
  return language ? language->code : "";
}

std::string Get(std::string_view key) {
  if (auto text = Lookup(Current().code, key)) return *text;
  if (auto text = Lookup(kFallbackCode, key)) return *text;
  return std::string(key);
}

Callback<>& onLanguageChanged() {
  static Callback<> callback;
  return callback;
}

// Also gives a table that failed to load another attempt.
void ReloadTable() {
  LoadedTable().reset();
}

}  // namespace Localization
